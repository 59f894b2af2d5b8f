#include "fake_ib_util.h"
#include "udf/ib_date.h"
#include "udf/ib_string.h"
#include "platform/load_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using velmo::IscQuad;

struct ServerString {
  char* p;
  ~ServerString() { fake_ib_util::Free(p); }
};

class StringResultTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_ib_util::Reset(); }
};

TEST_F(StringResultTest, StringToIBStrGivesNullForEmptyWithoutAllocating) {
  EXPECT_EQ(velmo::StringToIBStr(""), nullptr);
  EXPECT_EQ(fake_ib_util::stats().calls, 0);
}

TEST_F(StringResultTest, CopyToIBStrGivesOneByteBufferForEmpty) {
  ServerString r{velmo::CopyToIBStr("")};
  ASSERT_NE(r.p, nullptr);
  EXPECT_EQ(r.p[0], '\0');
  EXPECT_EQ(fake_ib_util::stats().calls, 1);
  EXPECT_EQ(fake_ib_util::stats().last_size, 1);
}

TEST_F(StringResultTest, BothAllocateOnceAtLengthPlusOne) {
  for (auto make : {&velmo::StringToIBStr, &velmo::CopyToIBStr}) {
    fake_ib_util::Reset();
    // A view that is not NUL-terminated: only its own bytes may be copied.
    const char source[] = "abXYZ";
    ServerString r{make(std::string_view(source, 2))};
    ASSERT_NE(r.p, nullptr);
    EXPECT_STREQ(r.p, "ab");
    EXPECT_EQ(fake_ib_util::stats().calls, 1);
    EXPECT_EQ(fake_ib_util::stats().last_size, 3);
  }
}

TEST_F(StringResultTest, AllocatorFailureGivesNullPointer) {
  fake_ib_util::FailAfter(0);
  EXPECT_EQ(velmo::StringToIBStr("ab"), nullptr);
  fake_ib_util::FailAfter(0);
  EXPECT_EQ(velmo::CopyToIBStr(""), nullptr);
}

TEST(IscQuadToDateTime, ConvertsWithExtendedPrecision) {
  struct Case {
    IscQuad q;
    double expected;
  };
  const Case cases[] = {
      {{15018, 0}, 0.0},
      {{15018, 432'000'000}, 0.5},
      {{0, 0}, -15018.0},
      {{51544, 0}, 36526.0},
      {{51544, 863'999'999}, 36526.99999999884},
      // The day offset wraps as a 32-bit subtraction.
      {{INT32_MIN, 0}, static_cast<double>(INT32_MAX - 15017)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::IscQuadToDateTime(c.q), c.expected) << c.q.date << " " << c.q.time;
  }
}

TEST(IscQuadToDateTime, DividesInOrderInTheExtendedFormat) {
  // The quotient chain is computed in 80 bits and rounded once to double; a
  // single division in double can differ in the last bit. Compare with the
  // same chain written out in long double.
  for (std::int32_t t : {1, 3, 7, 123'456'789, 863'999'999, -1, INT32_MAX, INT32_MIN}) {
    long double x = static_cast<long double>(t) / 10000.0L / 24.0L / 3600.0L;
    x += 51544 - 15018;
    EXPECT_EQ(velmo::IscQuadToDateTime({51544, t}), static_cast<double>(x)) << t;
  }
}

TEST(DateTimeToIscQuad, TruncatesBothFields) {
  struct Case {
    double d;
    std::int32_t date, time;
  };
  const Case cases[] = {
      {36526.5, 51544, 432'000'000},
      {0.1, 15018, 86'400'000},
      {1.0 / 3.0, 15018, 287'999'999},
      {-15018.0, 0, 0},
      {std::nan(""), 15018, 0},
      {1e300, 15018, 0},
  };
  for (const auto& c : cases) {
    const IscQuad q = velmo::DateTimeToIscQuad(c.d);
    EXPECT_EQ(q.date, c.date) << c.d;
    EXPECT_EQ(q.time, c.time) << c.d;
  }
}

TEST(LoadState, RecordsThisProcessExecutable) {
  // The test program is the executable here; the path was read at load time.
  const auto path = velmo::ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find("unit_tests"), std::string_view::npos);
}

}  // namespace
