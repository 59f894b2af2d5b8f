/*
 * Tests pin the bit helpers and the double-to-integer helpers to exact values, covering shift
 * counts taken mod 32, 32-bit wraparound, non-finite and huge inputs, and results that hold only
 * in the x87 80-bit format. Several tests read or load the x87 control and status words with
 * GCC-style inline assembly, so they need an x86 target. The two tests that change the control
 * word reload the saved one before checking, and also check that the function left the word as it
 * found it.
 */
#include "numeric/bits.h"
#include "numeric/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

TEST(BinAnd, ReturnsTheWeightOfTheTestedBit) {
  struct Case {
    std::int32_t value, bit, expected;
  };
  // Bit counts are taken mod 32: {1, 32} tests bit 0 and gives 1, {6, 33} tests bit 1 of 6 (binary
  // 110) and gives 2, and a count of -1 means bit 31.
  const Case cases[] = {
      {5, 0, 1},      {5, 2, 4},          {5, 1, 0},
      {-1, 31, INT32_MIN}, {1, 32, 1},    {6, 33, 2},
      {INT32_MIN, -1, INT32_MIN},          {-1, INT32_MIN, 1},  // INT32_MIN mod 32 = 0
      {-1, INT32_MAX, INT32_MIN},          {0x40000000, 30, 0x40000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::BinAnd(c.value, c.bit), c.expected) << c.value << ", " << c.bit;
  }
}

// Stepping by 65537, which is 1 mod 32, from INT32_MIN (0 mod 32) raises the residue by one each
// step, and 65535 steps land exactly on INT32_MAX because 65537 × 65535 = 2^32 − 1.
TEST(BinAnd, CountsEveryShiftModulo32) {
  // Every residue, reached from far-apart counts, including both ends.
  for (std::int64_t n = INT32_MIN; n <= INT32_MAX; n += 65'537) {
    const auto bit = static_cast<std::int32_t>(n);
    // Casting to unsigned first gives the non-negative residue, so -1 maps to 31, not the -1 a
    // signed % would give.
    const unsigned k = static_cast<std::uint32_t>(bit) % 32u;
    EXPECT_EQ(static_cast<std::uint32_t>(velmo::BinAnd(-1, bit)), 1u << k) << bit;
  }
}

TEST(BinOr, OrsAllThirtyTwoBits) {
  EXPECT_EQ(velmo::BinOr(5, 10), 15);
  EXPECT_EQ(velmo::BinOr(INT32_MIN, 1), -2147483647);
  EXPECT_EQ(velmo::BinOr(0, 0), 0);
}

TEST(GetBits, ExtractsTheField) {
  struct Case {
    std::int32_t value, high, low, expected;
  };
  // Every expected value equals shifting left by 31 − high, then logically right by 31 − high +
  // low, both counts mod 32: {90, 1, 4} is left 30 then right 2, giving 0x20000000, and {-1, 31,
  // 1} shows the right shift fills with zeros.
  const Case cases[] = {
      {90, 4, 1, 13},
      {240, 7, 4, 15},
      {-1, 31, 1, 2147483647},
      {-1, 30, 0, 2147483647},
      {INT32_MIN, 31, 31, 1},
      {-123456, 31, 0, -123456},
      // Out of order and out of range: the same two shifts, counts mod 32.
      {90, 1, 4, 536870912},
      {90, 32, 0, 0},
      {91, 32, 0, 1},
      {90, -1, 0, 90},
      {-1, INT32_MIN, INT32_MAX, 2},  // counts 31 and 30: bit 0 lands on bit 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::GetBits(c.value, c.high, c.low), c.expected)
        << c.value << ", " << c.high << ", " << c.low;
  }
}

TEST(GetBits, SingleBitFieldIsThatBit) {
  const std::int32_t v = static_cast<std::int32_t>(0xA5C3'0F96u);
  for (std::int32_t n = 0; n < 32; ++n) {
    EXPECT_EQ(velmo::GetBits(v, n, n), static_cast<std::int32_t>((0xA5C3'0F96u >> n) & 1u)) << n;
  }
}

TEST(GetBits, MatchesShiftAndMaskForOrderedFields) {
  const std::uint32_t v = 0xDEAD'BEEFu;
  for (std::int32_t l = 0; l < 32; ++l) {
    for (std::int32_t h = l; h < 32; ++h) {
      // The mask is built in 64 bits because a full field (h − l + 1 = 32) would shift a 32-bit 1
      // by its whole width, which is undefined.
      const std::uint64_t mask = (std::uint64_t{1} << (h - l + 1)) - 1;
      const auto expected = static_cast<std::uint32_t>((v >> l) & mask);
      EXPECT_EQ(static_cast<std::uint32_t>(velmo::GetBits(static_cast<std::int32_t>(v), h, l)),
                expected)
          << h << ", " << l;
    }
  }
}

TEST(BinBit, ClassifiesKeywords) {
  struct Case {
    const char* keyword;
    std::int32_t expected;
  };
  // Matching is exact and case-sensitive with no trimming, so lower-case, shortened, lengthened or
  // space-padded keywords and the empty string all give 0.
  const Case cases[] = {
      {"USECASH", 1},     {"SPLITGRAPH", 1}, {"TARIFPOLITICS", 1}, {"PROVIDERID", 1},
      {"KCID", 2},        {"usecash", 0},    {"USECASH ", 0},      {"", 0},
      {"USECAS", 0},      {"KCIDX", 0},      {" KCID", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::BinBit(c.keyword), c.expected) << '"' << c.keyword << '"';
  }
}

TEST(Trunc, TruncatesTowardZeroAndWrapsTo32Bits) {
  struct Case {
    double x;
    std::int32_t expected;
  };
  // The expected values match truncating toward zero to a 64-bit integer and keeping its low 32
  // bits: 3000000000 becomes 3000000000 − 2^32 = −1294967296, and 2^63 − 1024 keeps −1024.
  const Case cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {-0.7, 0},
      {3000000000.5, -1294967296},
      {2147483648.0, INT32_MIN},
      {4294967296.0, 0},
      {4294967297.9, 1},
      {-4294967297.9, -1},
      {9007199254740993.0, 0},  // 2^53 + 1 rounds to 2^53 as a double; low bits 0
      {9223372036854774784.0, -1024},  // the largest double below 2^63
      {-9223372036854775808.0, 0},     // exactly -2^63 fits
      {kDenormMin, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::Trunc(c.x), c.expected) << c.x;
  }
}

TEST(Round, RoundsHalvesToEvenAndWrapsTo32Bits) {
  struct Case {
    double x;
    std::int32_t expected;
  };
  // Ties go to the even neighbour before wrapping: 2147483647.5 rounds to 2^31 and wraps to
  // INT32_MIN, 4294967295.5 rounds to 2^32 and wraps to 0. 0.49999999999999994, the largest double
  // below one half, must give 0, which adding 0.5 and flooring in double would not.
  const Case cases[] = {
      {0.5, 0},      {1.5, 2},     {2.5, 2},      {-0.5, 0},         {-1.5, -2},
      {-2.5, -2},    {2.4999, 2},  {2.5001, 3},   {-2.5001, -3},     {0.49999999999999994, 0},
      {2147483647.5, INT32_MIN},   {4294967295.5, 0},                {-2147483648.5, INT32_MIN},
      {kDenormMin, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::Round(c.x), c.expected) << c.x;
  }
}

TEST(TruncFlt, KeepsTheWholePartAsADouble) {
  struct Case {
    double x, expected;
  };
  const Case cases[] = {
      {2.9, 2.0},
      {-2.9, -2.0},
      {-3000000000.5, -3000000000.0},
      {1000000000000000.5, 1000000000000000.0},
      {4503599627370495.5, 4503599627370495.0},
      {9223372036854774784.0, 9223372036854774784.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::TruncFlt(c.x), c.expected) << c.x;
  }
  // EXPECT_EQ cannot tell −0.0 from 0.0, so the sign bit is checked on its own: a negative input
  // with zero whole part must give positive zero.
  EXPECT_FALSE(std::signbit(velmo::TruncFlt(-0.7)));
  EXPECT_EQ(velmo::TruncFlt(-0.7), 0.0);
}

TEST(GetFracMult, FindsTheMultiplierInTheExtendedFormat) {
  struct Case {
    double x;
    std::int32_t expected;
  };
  // The expected results match trying 100, 1000, 10000 and 100000 in turn, with 100000 when none
  // makes the product whole: 0.125 gives 12.5 at 100 so needs 1000, and 0.000005 reaches only 0.5
  // at 100000. Per the cases the accepted band depends on sign: 100·x counts as whole at 0.00049
  // but not 0.0005, and at −0.0014 but not −0.0015.
  const Case cases[] = {
      {0, 100},          {0.2, 100},      {0.25, 100},        {0.75, 100},
      {0.07, 100},       {123.45, 100},   {1e20, 100},        {4503599627370496.0, 100},
      {0.125, 1000},     {0.001, 1000},   {0.0625, 10000},    {0.0004, 10000},
      {0.0005, 10000},   {0.03125, 100000}, {0.29, 100000},   {0.3, 100000},
      {0.35, 100000},    {12.34, 100000},
      {-0.25, 100},      {-0.1, 100},     {-0.001, 1000},     {-0.29, 100000},
      {-0.35, 100000},
      // The tolerance is one-sided.
      {0.0000049, 100},  {0.000005, 100000}, {-0.000014, 100}, {-0.000015, 100000},
      {-0.000011, 100},  {0.000011, 100000},
      {1.7976931348623157e308, 100}, {kDenormMin, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::GetFracMult(c.x), c.expected) << c.x;
  }
}

TEST(GetFracMult, ThirtyFiveHundredthsNeedsTheExtendedProduct) {
  // In double precision 100 * 0.35 rounds to exactly 35; in 80 bits it stays
  // below 35 and the trial fails. This pins the arithmetic to the x87 format.
  volatile double x = 0.35;
  // volatile forces the product to be stored as a double, so this measures double rounding rather
  // than a value kept in an 80-bit register.
  volatile double product_in_double = 100.0 * x;
  ASSERT_EQ(product_in_double, 35.0);
  EXPECT_EQ(velmo::GetFracMult(x), 100000);
}

TEST(GetFracMult, ResultDoesNotDependOnTheCallersPrecisionSetting) {
  // A server thread may run with the x87 precision set to 53 bits; the answer
  // must not change, and the caller's control word must come back unchanged.
  std::uint16_t saved, cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(saved));
  // Bits 8 and 9 of the x87 control word select precision; clearing them and setting 0x0200
  // selects the 53-bit mantissa.
  const std::uint16_t double_precision = static_cast<std::uint16_t>((saved & ~0x0300u) | 0x0200u);
  __asm__ __volatile__("fldcw %0" : : "m"(double_precision));
  const std::int32_t result = velmo::GetFracMult(0.35);
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  // The saved word is reloaded before any EXPECT so a failure cannot leave later tests at reduced
  // precision; cw, read just before, shows what GetFracMult left behind.
  __asm__ __volatile__("fldcw %0" : : "m"(saved));
  EXPECT_EQ(result, 100000);
  EXPECT_EQ(cw, double_precision);
}

TEST(Round, ResultDoesNotDependOnTheCallersPrecisionSetting) {
  // At 24-bit precision 2.5000000001 - 2 would round to exactly 0.5 and the
  // tie would go to the even 2; in the extended format the rest stays above
  // one half.
  std::uint16_t saved, cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(saved));
  const std::uint16_t single_precision = static_cast<std::uint16_t>(saved & ~0x0300u);
  __asm__ __volatile__("fldcw %0" : : "m"(single_precision));
  const std::int32_t result = velmo::Round(2.5000000001);
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  __asm__ __volatile__("fldcw %0" : : "m"(saved));
  EXPECT_EQ(result, 3);
  EXPECT_EQ(cw, single_precision);
}

// The x87 exception flags raised so far (invalid, denormal, zero-divide,
// overflow, underflow, precision), cleared by the call.
std::uint16_t TakeFpuExceptionFlags() {
  std::uint16_t status;
  // fnstsw stores the status word without waiting and fnclex then clears the flags, so each call
  // reports only what was raised since the previous one.
  __asm__ __volatile__("fnstsw %0\n\tfnclex" : "=m"(status));
  return status & 0x3F;
}

TEST(Rounding, BadValuesRaiseNoInvalidOrOverflow) {
  // With these exceptions unmasked by a host, a raised flag would be a SIGFPE.
  constexpr std::uint16_t kInvalid = 0x01, kOverflow = 0x08;
  // 9223372036854775808.0 is 2^63, the first double above the int64 range, where a plain
  // conversion to a 64-bit integer raises invalid.
  for (double x : {kNaN, -kNaN, kInf, -kInf, 1e300, -1e300, 9223372036854775808.0}) {
    TakeFpuExceptionFlags();
    volatile std::int32_t sink = velmo::Trunc(x) + velmo::Round(x) + velmo::GetFracMult(x);
    volatile double fsink = velmo::TruncFlt(x);
    (void)sink;
    (void)fsink;
    EXPECT_EQ(TakeFpuExceptionFlags() & (kInvalid | kOverflow), 0) << x;
  }
}

TEST(Rounding, NonFiniteAndHugeValuesGiveTheDocumentedAnswers) {
  // Out-of-range and non-finite inputs give 0 from both integer conversions, while TruncFlt passes
  // infinities and huge values through and turns NaN into 0.0.
  for (double x : {kNaN, kInf, -kInf, 1e300, -1e300, 9223372036854775808.0}) {
    EXPECT_EQ(velmo::Trunc(x), 0) << x;
    EXPECT_EQ(velmo::Round(x), 0) << x;
  }
  EXPECT_EQ(velmo::TruncFlt(kNaN), 0.0);
  EXPECT_EQ(velmo::TruncFlt(kInf), kInf);
  EXPECT_EQ(velmo::TruncFlt(-kInf), -kInf);
  EXPECT_EQ(velmo::TruncFlt(1e300), 1e300);
  EXPECT_EQ(velmo::TruncFlt(-1e300), -1e300);
  EXPECT_EQ(velmo::GetFracMult(kNaN), 100000);
  EXPECT_EQ(velmo::GetFracMult(kInf), 100000);
  EXPECT_EQ(velmo::GetFracMult(-kInf), 100000);
  EXPECT_EQ(velmo::GetFracMult(1e300), 100);
  EXPECT_EQ(velmo::GetFracMult(-1e300), 100);
}

}  // namespace
