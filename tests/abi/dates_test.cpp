// Date entry points called as the server calls them: each date argument a
// pointer to the 8-byte {date, time} record, results by value (GetDate's
// double on the x87 stack).
#include "abi_support.h"
#include "udf/server_types.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

using velmo::IscQuad;

// Records placed at the very end of a readable page, with an unreadable page
// after them: a read past the 8 bytes stops the test.
class PageEndRecords {
 public:
  PageEndRecords() {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap");
    base_ = static_cast<char*>(p);
    mprotect(base_ + page_, page_, PROT_NONE);
  }
  ~PageEndRecords() { munmap(base_, 2 * page_); }
  PageEndRecords(const PageEndRecords&) = delete;
  PageEndRecords& operator=(const PageEndRecords&) = delete;
  // The last record of the page (`slot` 0) or the one before it (`slot` 1).
  const IscQuad* At(int slot, std::int32_t date, std::int32_t time) {
    auto* q = reinterpret_cast<IscQuad*>(base_ + page_ - (slot + 1) * sizeof(IscQuad));
    q->date = date;
    q->time = time;
    return q;
  }

 private:
  std::size_t page_ = 0;
  char* base_ = nullptr;
};

TEST(DateEntries, GetDateReturnsTheDayNumberAsADouble) {
  const auto get_date = VELMO_ENTRY(GetDate);
  PageEndRecords r;
  EXPECT_EQ(get_date(r.At(0, 51544, 558000000)), 51544.0);  // 1 January 2000, 15:30
  EXPECT_EQ(get_date(r.At(0, -678575, 0)), -678575.0);
  EXPECT_EQ(get_date(r.At(0, INT32_MIN, INT32_MAX)), -2147483648.0);
  EXPECT_EQ(get_date(r.At(0, INT32_MAX, INT32_MIN)), 2147483647.0);
}

TEST(DateEntries, GetTimeReadsTheSecondField) {
  const auto get_time = VELMO_ENTRY(GetTime);
  PageEndRecords r;
  EXPECT_EQ(get_time(r.At(0, 51544, 15000)), 2);
  EXPECT_EQ(get_time(r.At(0, 51544, 25000)), 2);
  EXPECT_EQ(get_time(r.At(0, 0, 863995000)), 86400);
  EXPECT_EQ(get_time(r.At(0, INT32_MAX, INT32_MAX)), 214748);
  EXPECT_EQ(get_time(r.At(0, INT32_MIN, INT32_MIN)), -214748);
}

TEST(DateEntries, DayOfWeekIgnoresTheTimeAtBothEnds) {
  const auto day_of_week = VELMO_ENTRY(DayOfWeek);
  PageEndRecords r;
  struct Case {
    std::int32_t date, expected;
  };
  const Case cases[] = {{0, 3}, {15019, 7}, {51544, 6}, {-678575, 1},
                        {INT32_MIN, 1}, {INT32_MAX, 4}, {-2147468631, 3}};
  for (const auto& c : cases) {
    for (const std::int32_t t : {0, 863999999, INT32_MAX, INT32_MIN}) {
      EXPECT_EQ(day_of_week(r.At(0, c.date, t)), c.expected) << c.date << " " << t;
    }
  }
}

TEST(DateEntries, GetNumMonthsTakesFirstThenSecond) {
  const auto months = VELMO_ENTRY(GetNumMonths);
  PageEndRecords r;
  EXPECT_EQ(months(r.At(1, 60384, 0), r.At(0, 60279, 863999999)), -3);  // 15 Mar 2024, 1 Dec 2023
  EXPECT_EQ(months(r.At(1, -678576, 0), r.At(0, -678575, 0)), 13);
  EXPECT_EQ(months(r.At(1, INT32_MIN, 0), r.At(0, INT32_MAX, 0)), 70577633);  // to May 5881469
  EXPECT_EQ(months(r.At(1, INT32_MAX, INT32_MAX), r.At(0, INT32_MIN, INT32_MIN)), -70577633);
}

}  // namespace
