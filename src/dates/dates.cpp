/*
 * Decodes the server's day numbers and times of day. Calendar dates go through CivilFromDays after
 * moving the day-number epoch onto the Unix one. Weekday and time rounding work on the raw fields,
 * keeping their remainders non-negative.
 */
#include "dates/dates.h"

#include "dates/civil.h"

namespace velmo {

namespace {

// 17 November 1858, day number 0, lies this many days before 1 January 1970.
constexpr std::int64_t kDayNumberToUnixEpoch = 40587;

static_assert(kDaysPer400Years % 7 == 0, "each 400-year cycle is a whole number of weeks");
static_assert(kFirstCalendarDay + kMarchZeroToUnixEpoch - kDayNumberToUnixEpoch == 306,
              "1 January of the year 1 lies 306 days after 1 March of the year 0");

}  // namespace

CivilDate DecodeDayNumber(std::int32_t date) noexcept {
  if (date < kFirstCalendarDay) {
    return CivilDate{0, 0, 0};
  }
  const Civil c = CivilFromDays(std::int64_t{date} - kDayNumberToUnixEpoch);  // year [1, 5881469]
  return CivilDate{static_cast<std::int32_t>(c.year), c.month, c.day};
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
  // Ties go to the even second: 15000 gives seconds 1 and rest 5000, which is odd, so 2. -5000
  // gives seconds -1 and rest 5000, also odd, so 0.
  if (rest > 5000 || (rest == 5000 && (seconds & 1) != 0)) {
    seconds += 1;
  }
  return seconds;
}

std::int32_t DayOfWeek(std::int32_t date) noexcept {
  // Day 0, a Wednesday, gives (0 + 2) % 7 + 1 = 3. The 64-bit sum keeps 2147483647 + 2 from
  // overflowing.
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
