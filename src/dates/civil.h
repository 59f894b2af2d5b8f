// Days to a proleptic Gregorian date, the one conversion behind the date
// functions and the error log's timestamp.
#pragma once

#include <cstdint>

namespace velmo {

// A proleptic Gregorian date. The year is astronomical (year 0 is 1 BC).
struct Civil {
  std::int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

// 1 March of the year 0 lies this many days before 1 January 1970.
inline constexpr std::int64_t kMarchZeroToUnixEpoch = 719468;
// Days in 400 Gregorian years: 400 * 365 + 97 leap days.
inline constexpr std::int64_t kDaysPer400Years = 146097;

namespace civil_detail {
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
}  // namespace civil_detail

// The date `days` days after 1 January 1970 (negative: before it), by
// H. Hinnant's days-to-civil. Counting from a 1 March puts the leap day at the
// end of each counted year. Exact for every `days` whose shift by 719468 fits
// in 64 bits.
constexpr Civil CivilFromDays(std::int64_t days) noexcept {
  const std::int64_t z = days + kMarchZeroToUnixEpoch;                       // days since 0000-03-01
  // 400-year eras. Every day number of the server's date record and every
  // clock reading gives 0 <= z < 2^32, where an unsigned 32-bit division does.
  const std::int64_t era =
      (z >= 0 && z <= 0xFFFFFFFF)
          ? std::int64_t{static_cast<std::uint32_t>(z) / static_cast<std::uint32_t>(kDaysPer400Years)}
          : civil_detail::FloorDiv(z, kDaysPer400Years);
  // The day of the era fits in 32 bits, and so does everything derived from
  // it: computed in 32 bits, the divisions by constants are multiplications,
  // where on i386 each 64-bit one would be a call into the runtime.
  const auto doe = static_cast<std::int32_t>(z - era * kDaysPer400Years);  // [0, 146096]
  // Year of the era: take out one day per 4 years, give back one per 100
  // years and take out one more per 400 (the last day of the era).
  const std::int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);  // [0, 365], 0 = 1 March
  const std::int32_t mp = (5 * doy + 2) / 153;                      // [0, 11], 0 = March
  const int month = mp < 10 ? mp + 3 : mp - 9;                      // [1, 12]
  return Civil{yoe + era * 400 + (month <= 2 ? 1 : 0), month, doy - (153 * mp + 2) / 5 + 1};
}

static_assert(CivilFromDays(0).year == 1970 && CivilFromDays(0).month == 1 &&
              CivilFromDays(0).day == 1);
static_assert(CivilFromDays(-1).year == 1969 && CivilFromDays(-1).month == 12 &&
              CivilFromDays(-1).day == 31);
static_assert(CivilFromDays(11016).year == 2000 && CivilFromDays(11016).month == 2 &&
              CivilFromDays(11016).day == 29);

}  // namespace velmo
