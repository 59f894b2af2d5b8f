#include "dates/civil.h"
#include "dates/dates.h"
#include "udf/ib_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using velmo::CivilDate;

// ---- A reference calendar, counted the long way ------------------------------
// Independent of the library's decoding: whole 400-year cycles from 1 January
// of the year 1, then years one by one, then months by their lengths; weekdays
// by Zeller's congruence on the decoded date.

constexpr std::int32_t kYear1 = -678575;  // day number of 1 January of the year 1

bool IsLeap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
std::int64_t YearLength(std::int64_t y) { return IsLeap(y) ? 366 : 365; }
std::int64_t MonthLength(std::int64_t y, int m) {
  constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kLengths[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
}
std::int64_t CycleLength() {
  std::int64_t days = 0;
  for (std::int64_t y = 1; y <= 400; ++y) days += YearLength(y);
  return days;
}

struct RefDate {
  std::int64_t year;
  int month, day;
};

// `day` may lie outside the 32-bit range; before the year 1 gives {0, 0, 0}.
RefDate RefDecode(std::int64_t day) {
  if (day < kYear1) return {0, 0, 0};
  static const std::int64_t cycle = CycleLength();
  std::int64_t n = day - kYear1;  // days since 1 January of the year 1
  std::int64_t y = 1;
  y += 400 * (n / cycle);
  n %= cycle;
  while (n >= YearLength(y)) n -= YearLength(y++);
  int m = 1;
  while (n >= MonthLength(y, m)) n -= MonthLength(y, m++);
  return {y, m, static_cast<int>(n) + 1};
}

// ISO weekday (1 = Monday) of any day number. Days before the year 1 are moved
// forward by whole 400-year cycles, each a whole number of weeks.
int RefWeekday(std::int32_t date) {
  static const std::int64_t cycle = CycleLength();
  std::int64_t d = date;
  if (d < kYear1) d += ((kYear1 - d + cycle - 1) / cycle) * cycle;
  const RefDate r = RefDecode(d);
  std::int64_t y = r.year;
  std::int64_t m = r.month;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  const std::int64_t k = y % 100, j = y / 100;
  const std::int64_t h = (r.day + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
  return static_cast<int>((h + 5) % 7) + 1;
}

::testing::AssertionResult SameDate(std::int32_t date, const CivilDate& got, const RefDate& want) {
  if (got.year == want.year && got.month == want.month && got.day == want.day) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "day " << date << ": got " << got.year << "-" << got.month
                                       << "-" << got.day << ", want " << want.year << "-"
                                       << want.month << "-" << want.day;
}

TEST(ReferenceCalendar, AgreesWithKnownDates) {
  // Guards the reference itself: its cycle and a few dates known by heart.
  EXPECT_EQ(CycleLength(), 146097);
  EXPECT_EQ(CycleLength() % 7, 0);
  const RefDate d = RefDecode(51544);
  EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20000101);
  EXPECT_EQ(RefWeekday(51544), 6);  // Saturday
  EXPECT_EQ(RefWeekday(0), 3);      // Wednesday, 17 November 1858
  EXPECT_EQ(RefWeekday(kYear1 - 1), 7);
}

// ---- The library -------------------------------------------------------------

TEST(DecodeDayNumber, KnownDates) {
  struct Case {
    std::int32_t date;
    CivilDate expected;
  };
  const Case cases[] = {
      {0, {1858, 11, 17}},        {15018, {1899, 12, 30}},     {15019, {1899, 12, 31}},
      {51544, {2000, 1, 1}},      {51603, {2000, 2, 29}},      {51604, {2000, 3, 1}},
      {15078, {1900, 2, 28}},     {15079, {1900, 3, 1}},       {-678575, {1, 1, 1}},
      {-678576, {0, 0, 0}},       {INT32_MIN, {0, 0, 0}},      {2973483, {9999, 12, 31}},
      {2973484, {10000, 1, 1}},   {INT32_MAX, {5881469, 5, 27}},
  };
  for (const auto& c : cases) {
    const CivilDate got = velmo::DecodeDayNumber(c.date);
    EXPECT_TRUE(SameDate(c.date, got, {c.expected.year, c.expected.month, c.expected.day}));
  }
}

TEST(DecodeDayNumber, StepsDayByDayAtBothEndsAndThroughTheServerRange) {
  // Walks a calendar forward one day at a time from a reference start and
  // checks every day: the server's whole range, the first days of the year 1
  // and the last million day numbers up to 2147483647.
  struct Span {
    std::int32_t first, last;
  };
  for (const Span s : {Span{kYear1, 2973483}, Span{INT32_MAX - 1'000'000, INT32_MAX}}) {
    RefDate r = RefDecode(s.first);
    for (std::int64_t day = s.first; day <= s.last; ++day) {
      const auto date = static_cast<std::int32_t>(day);
      const CivilDate got = velmo::DecodeDayNumber(date);
      if (got.year != r.year || got.month != r.month || got.day != r.day) {
        ADD_FAILURE() << SameDate(date, got, r).message();
        break;
      }
      if (++r.day > MonthLength(r.year, r.month)) {
        r.day = 1;
        if (++r.month > 12) {
          r.month = 1;
          ++r.year;
        }
      }
    }
  }
}

TEST(CivilFromDays, StepsDayByDayWhereItsDivisionChangesWidth) {
  // The era is divided in 32 bits while the day count from 1 March of the
  // year 0 lies in [0, 2^32), and in 64 bits outside: the calendar must run on
  // day by day across both edges (0000-02-29 is the day before 0000-03-01).
  constexpr std::int64_t kMarchZero = -velmo::kMarchZeroToUnixEpoch;
  EXPECT_EQ(velmo::CivilFromDays(kMarchZero - 1).year, 0);
  EXPECT_EQ(velmo::CivilFromDays(kMarchZero - 1).month, 2);
  EXPECT_EQ(velmo::CivilFromDays(kMarchZero - 1).day, 29);
  for (const std::int64_t edge : {kMarchZero, kMarchZero + (std::int64_t{1} << 32)}) {
    velmo::Civil r = velmo::CivilFromDays(edge - 800);
    for (std::int64_t day = edge - 799; day <= edge + 800; ++day) {
      if (++r.day > MonthLength(r.year, r.month)) {
        r.day = 1;
        if (++r.month > 12) {
          r.month = 1;
          ++r.year;
        }
      }
      const velmo::Civil got = velmo::CivilFromDays(day);
      ASSERT_TRUE(got.year == r.year && got.month == r.month && got.day == r.day)
          << day << ": " << got.year << '-' << got.month << '-' << got.day;
    }
  }
}

TEST(GetDate, IsTheDayNumberUnchanged) {
  for (const std::int32_t d : {51544, 0, -678575, -1, INT32_MIN, INT32_MAX, 2973483}) {
    EXPECT_EQ(velmo::GetDate(d), static_cast<double>(d)) << d;
  }
  EXPECT_EQ(velmo::GetDate(51544), 51544.0);
  EXPECT_EQ(velmo::GetDate(INT32_MIN), -2147483648.0);
}

TEST(GetTime, RoundsToWholeSecondsHalvesToEven) {
  struct Case {
    std::int32_t time, expected;
  };
  const Case cases[] = {
      {0, 0},
      {5000, 0},                    // 00:00:00.5000
      {15000, 2},                   // 00:00:01.5000
      {25000, 2},                   // 00:00:02.5000
      {432004999, 43200},           // 12:00:00.4999
      {432005001, 43201},           // 12:00:00.5001
      {863985000, 86398},           // 23:59:58.5000
      {863995000, 86400},           // 23:59:59.5000
      {863999999, 86400},           // 23:59:59.9999
      {-5000, 0},      {-15000, -2}, {-15001, -2}, {-4999, 0}, {-5001, -1},
      {INT32_MAX, 214748},          // 214748.3647
      {INT32_MIN, -214748},         // -214748.3648
      {2147475000, 214748},         // 214747.5: to even
      {-2147475000, -214748},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::GetTime(c.time), c.expected) << c.time;
  }
}

TEST(GetTime, MatchesFloatingDivisionRoundedToEven) {
  // Every whole and half second of the 32-bit range, with its neighbours on
  // both sides, against the double quotient rounded in the default mode.
  for (std::int64_t s = -214749; s <= 214748; ++s) {
    for (const std::int64_t off : {-1, 0, 1, 4999, 5000, 5001}) {
      const std::int64_t t = s * 10000 + off;
      if (t < INT32_MIN || t > INT32_MAX) continue;
      const auto time = static_cast<std::int32_t>(t);
      const double want = std::nearbyint(static_cast<double>(time) / 10000.0);
      ASSERT_EQ(velmo::GetTime(time), static_cast<std::int32_t>(want)) << time;
    }
  }
}

TEST(DayOfWeek, KnownDatesAndBothEnds) {
  struct Case {
    std::int32_t date, expected;
  };
  const Case cases[] = {
      {0, 3},          {15018, 6},        {15019, 7},      {51544, 6},
      {-678575, 1},    {-678576, 7},      {2973483, 5},    {-1, 2},
      {INT32_MAX, 4},  {INT32_MAX - 1, 3},
      {INT32_MIN, 1},  {INT32_MIN + 1, 2},
      // Below -2147468630 the 32-bit day count date - 15018 would wrap.
      {-2147468630, 4}, {-2147468631, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::DayOfWeek(c.date), c.expected) << c.date;
  }
}

TEST(DayOfWeek, AgreesWithTheFloatingDayCountInTheServerRange) {
  // Within the server's dates the weekday of the day count (rounded down,
  // day count 1 a Sunday) is the same, at any time of day.
  for (std::int32_t d = kYear1; d <= 2973483; d += 997) {
    for (const std::int32_t t : {0, 432000000, 863999999}) {
      const double count = std::floor(velmo::IscQuadToDateTime({d, t}));
      const std::int64_t from_sunday = (static_cast<std::int64_t>(count) - 1) % 7;
      const std::int64_t r = (from_sunday + 7) % 7;  // 0 = Sunday, 1 = Monday, ...
      ASSERT_EQ(velmo::DayOfWeek(d), r == 0 ? 7 : r) << d << " " << t;
    }
  }
}

TEST(GetNumMonths, CountsMonthBoundaries) {
  struct Case {
    std::int32_t first, second, expected;
  };
  const Case cases[] = {
      {60340, 60341, 1},       // 31 January 2024 -> 1 February 2024
      {60310, 60340, 0},       // 1 January 2024 -> 31 January 2024
      {60384, 60279, -3},      // 15 March 2024 -> 1 December 2023
      {51543, 51544, 1},       // 31 December 1999 -> 1 January 2000
      {51603, 51968, 12},      // 29 February 2000 -> 28 February 2001
      {-678576, -678575, 13},  // year 0 month 0 -> January of the year 1
      {INT32_MIN, -678576, 0},
      {INT32_MIN, INT32_MAX, 5881469 * 12 + 5},
      {INT32_MAX, INT32_MIN, -(5881469 * 12 + 5)},
      {-678575, 2973483, 9998 * 12 + 11},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::GetNumMonths(c.first, c.second), c.expected) << c.first << ", " << c.second;
  }
}

TEST(Dates, AgreeWithTheReferenceCalendarOverThe32BitRange) {
  // Fixed seed: a failure is reproducible. Half the samples are drawn from the
  // whole 32-bit range, half from 1 January of the year 1 on (where dates
  // decode), plus both ends and the edges of the calendar.
  std::mt19937 gen(20240531u);
  std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<std::int32_t> calendar(kYear1, INT32_MAX);
  std::vector<std::int32_t> days = {INT32_MIN, INT32_MIN + 1, kYear1 - 1, kYear1, -1, 0,
                                    2973483,   INT32_MAX - 1, INT32_MAX};
  for (int i = 0; i < 150'000; ++i) {
    days.push_back(any(gen));
    days.push_back(calendar(gen));
  }
  std::vector<RefDate> ref;
  ref.reserve(days.size());
  for (const std::int32_t d : days) {
    ref.push_back(RefDecode(d));
    ASSERT_TRUE(SameDate(d, velmo::DecodeDayNumber(d), ref.back()));
    ASSERT_EQ(velmo::DayOfWeek(d), RefWeekday(d)) << d;
  }
  // Pairs: each sample with the next, and each end with every sample.
  auto months = [&](std::size_t a, std::size_t b) {
    return (ref[b].year - ref[a].year) * 12 + (ref[b].month - ref[a].month);
  };
  for (std::size_t i = 0; i + 1 < days.size(); ++i) {
    ASSERT_EQ(velmo::GetNumMonths(days[i], days[i + 1]), months(i, i + 1))
        << days[i] << ", " << days[i + 1];
    const std::size_t last = 8;  // INT32_MAX
    ASSERT_EQ(velmo::GetNumMonths(days[i], INT32_MAX), months(i, last)) << days[i];
    ASSERT_EQ(velmo::GetNumMonths(INT32_MIN, days[i]), months(0, i)) << days[i];
  }
}

}  // namespace
