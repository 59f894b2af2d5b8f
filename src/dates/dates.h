// Day number, time of day, weekday and month counts of the server's date
// record, on its two plain 32-bit fields: `date`, the day number (day 0 is
// Wednesday, 17 November 1858), and `time`, the time of day in units of
// 1/10000 second.
//
// Every function is exact for every 32-bit value of its fields, not only for
// the server's own range (1 January of the year 1 to 31 December 9999): the
// arithmetic runs in 64 bits, and the calendar is the proleptic Gregorian one
// throughout, also before 1582 and past the year 9999, where it simply goes on
// (the largest day number, 2147483647, is 27 May 5881469).
#pragma once

#include <cstdint>

namespace velmo {

// Day number of 1 January of the year 1, the first day that has a calendar
// date here; earlier day numbers decode as year 0, month 0, day 0.
inline constexpr std::int32_t kFirstCalendarDay = -678575;

// A decoded day number. `year` 0 with `month` 0 and `day` 0 stands for every
// day number before kFirstCalendarDay.
struct CivilDate {
  std::int32_t year;   // 0, or 1 to 5881469
  std::int32_t month;  // 0, or 1 to 12
  std::int32_t day;    // 0, or 1 to 31
};

// The proleptic Gregorian date of day number `date`; day numbers before
// 1 January of the year 1 give {0, 0, 0}. Exact for every 32-bit value.
CivilDate DecodeDayNumber(std::int32_t date) noexcept;

// The day number as a double (exact: every 32-bit integer is a double).
// The time of day plays no part and no epoch is shifted: 1 January 2000
// gives 51544.0, 17 November 1858 gives 0.0.
double GetDate(std::int32_t date) noexcept;

// Seconds since midnight: the integer nearest to time / 10000, a quotient
// exactly halfway between two integers going to the even one (5000 gives 0,
// 15000 gives 2, 25000 gives 2). Valid times (0 to 863999999) give 0 to
// 86400; every 32-bit value gives a result, negative ones included.
std::int32_t GetTime(std::int32_t time) noexcept;

// The weekday of day number `date`, 1 = Monday to 7 = Sunday:
// ((date + 2) mod 7) + 1 with the non-negative remainder, without overflow
// for every 32-bit value, so that the seven-day cycle runs on unbroken
// through both ends. The time of day plays no part.
std::int32_t DayOfWeek(std::int32_t date) noexcept;

// Calendar months from the first day number to the second:
// (Y2 - Y1) * 12 + (M2 - M1), with year and month from DecodeDayNumber (so a
// day number before 1 January of the year 1 counts as year 0, month 0). The
// day of the month and the time of day play no part. Always fits: the
// largest magnitude is 70577633.
std::int32_t GetNumMonths(std::int32_t first, std::int32_t second) noexcept;

}  // namespace velmo
