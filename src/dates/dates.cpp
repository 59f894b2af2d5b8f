#include "dates/dates.h"

namespace velmo {

namespace {

// Days from 1 March of the year 0 to day number 0 (17 November 1858). Counting
// from a 1 March puts the leap day at the end of each counted year.
constexpr std::int64_t kMarchEpochOffset = 678881;
constexpr std::int64_t kDaysPer400Years = 146097;  // 400 * 365 + 97 leap days

static_assert(kDaysPer400Years % 7 == 0, "each 400-year cycle is a whole number of weeks");
static_assert(kFirstCalendarDay + kMarchEpochOffset == 306,
              "1 January of the year 1 lies 306 days after 1 March of the year 0");

}  // namespace

CivilDate DecodeDayNumber(std::int32_t date) noexcept {
  if (date < kFirstCalendarDay) {
    return CivilDate{0, 0, 0};
  }
  // Days since 1 March of the year 0.
  const std::int64_t z = std::int64_t{date} + kMarchEpochOffset;  // [306, 2148162528]
  const std::int64_t era = z / kDaysPer400Years;                  // [0, 14703]
  const std::int64_t doe = z - era * kDaysPer400Years;            // [0, 146096]
  // Year of the era: take out one day per 4 years, give back one per 100
  // years and take out one more per 400 (the last day of the era).
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);  // [0, 365], 0 = 1 March
  const std::int64_t mp = (5 * doy + 2) / 153;                      // [0, 11], 0 = March
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;            // [1, 31]
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;             // [1, 12]
  const std::int64_t year = era * 400 + yoe + (month <= 2 ? 1 : 0);  // [1, 5881469]
  return CivilDate{static_cast<std::int32_t>(year), static_cast<std::int32_t>(month),
                   static_cast<std::int32_t>(day)};
}

double GetDate(std::int32_t date) noexcept { return static_cast<double>(date); }

std::int32_t GetTime(std::int32_t time) noexcept {
  // Floor division, so that the remainder is never negative.
  std::int32_t seconds = time / 10000;  // [-214748, 214748]
  std::int32_t rest = time % 10000;     // (-10000, 10000)
  if (rest < 0) {
    rest += 10000;  // [0, 9999]
    seconds -= 1;   // [-214749, 214748]
  }
  if (rest > 5000 || (rest == 5000 && (seconds & 1) != 0)) {
    seconds += 1;
  }
  return seconds;
}

std::int32_t DayOfWeek(std::int32_t date) noexcept {
  std::int64_t r = (std::int64_t{date} + 2) % 7;  // (-7, 7)
  if (r < 0) {
    r += 7;  // [0, 6]
  }
  return static_cast<std::int32_t>(r) + 1;
}

std::int32_t GetNumMonths(std::int32_t first, std::int32_t second) noexcept {
  const CivilDate a = DecodeDayNumber(first);
  const CivilDate b = DecodeDayNumber(second);
  const std::int64_t months = (std::int64_t{b.year} - a.year) * 12 + (b.month - a.month);
  return static_cast<std::int32_t>(months);  // |months| <= 5881469 * 12 + 12
}

}  // namespace velmo
