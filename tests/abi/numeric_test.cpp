// Bit and rounding entry points called as the server calls them: every
// argument by reference, integers and doubles returned by value (a double on
// the x87 stack on i386, in xmm0 on x86-64).
#include "abi_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <cstdint>
#include <limits>

namespace {


TEST(NumericEntries, IntegerFunctions) {
  const auto bin_and = VELMO_ENTRY(BIN_AND);
  const auto bin_or = VELMO_ENTRY(BIN_OR);
  const auto get_bits = VELMO_ENTRY(GetBits);
  const std::int32_t minus_one = -1, b31 = 31, b33 = 33, five = 5, ten = 10, h = 4, l = 1, v = 90;
  EXPECT_EQ(bin_and(&minus_one, &b31), INT32_MIN);
  EXPECT_EQ(bin_and(&ten, &b33), 2);
  EXPECT_EQ(bin_or(&five, &ten), 15);
  EXPECT_EQ(get_bits(&v, &h, &l), 13);
}

TEST(NumericEntries, KeywordsIncludingNullPointer) {
  const auto bin_bit = VELMO_ENTRY(BIN_BIT);
  EXPECT_EQ(bin_bit("USECASH"), 1);
  EXPECT_EQ(bin_bit("KCID"), 2);
  EXPECT_EQ(bin_bit("kcid"), 0);
  EXPECT_EQ(bin_bit(nullptr), 0);
}

TEST(NumericEntries, RoundingFunctions) {
  const auto trunc = VELMO_ENTRY(Trunc);
  const auto round = VELMO_ENTRY(Round);
  const auto trunc_flt = VELMO_ENTRY(Trunc_flt);
  const auto frac_mult = VELMO_ENTRY(GetFracMult);
  const double a = 3000000000.5, b = 2.5, c = -3000000000.5, d = 0.35, e = 0.07;
  EXPECT_EQ(trunc(&a), -1294967296);
  EXPECT_EQ(round(&b), 2);
  EXPECT_EQ(trunc_flt(&c), -3000000000.0);
  EXPECT_EQ(frac_mult(&d), 100000);
  EXPECT_EQ(frac_mult(&e), 100);
}

TEST(NumericEntries, BadDoublesReturnWithoutTrapping) {
  // Unmask the x87 invalid-operation, denormal-operand and overflow
  // exceptions, as a strict host might: an unchecked conversion of NaN or
  // 1e300, or merely loading a signalling NaN or a subnormal, would then
  // raise SIGFPE. Afterwards none of those flags may be set either.
  constexpr std::uint16_t kInvalid = 0x01, kDenormal = 0x02, kOverflow = 0x08;
  std::uint16_t saved;
  __asm__ __volatile__("fnstcw %0" : "=m"(saved));
  const std::uint16_t strict = static_cast<std::uint16_t>(saved & ~(kInvalid | kDenormal | kOverflow));
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(strict));
#if defined(__x86_64__)
  // On x86-64 double arithmetic and comparisons run on SSE, whose exceptions
  // the MXCSR register masks: unmask the same three there, flags cleared.
  constexpr std::uint32_t kSseFlags = 0x01 | 0x02 | 0x08, kSseMasks = kSseFlags << 7;
  std::uint32_t saved_csr;
  __asm__ __volatile__("stmxcsr %0" : "=m"(saved_csr));
  const std::uint32_t strict_csr = saved_csr & ~(kSseMasks | kSseFlags);
  __asm__ __volatile__("ldmxcsr %0" : : "m"(strict_csr));
#endif
  const auto trunc = VELMO_ENTRY(Trunc);
  const auto round = VELMO_ENTRY(Round);
  const auto trunc_flt = VELMO_ENTRY(Trunc_flt);
  const auto frac_mult = VELMO_ENTRY(GetFracMult);
  const std::uint64_t patterns[] = {
      0x7FF8000000000000u,  // quiet NaN
      0x7FF0000000000001u,  // signalling NaN
      0xFFF4000000000000u,  // negative signalling NaN
      0x7FF0000000000000u,  // +infinity
      0xFFF0000000000000u,  // -infinity
      0x7E37E43C8800759Cu,  // 1e300
      0xFE37E43C8800759Cu,  // -1e300
      0x0000000000000001u,  // smallest subnormal
      0x800FFFFFFFFFFFFFu,  // largest negative subnormal
      0x43E0000000000000u,  // 2^63
  };
  std::int32_t results[4 * std::size(patterns)];
  double flt_results[std::size(patterns)];
  std::size_t k = 0;
  for (std::size_t i = 0; i < std::size(patterns); ++i) {
    double x;
    std::memcpy(&x, &patterns[i], sizeof x);  // no floating-point load
    results[k++] = trunc(&x);
    results[k++] = round(&x);
    results[k++] = frac_mult(&x);
    flt_results[i] = trunc_flt(&x);
  }
  std::uint16_t after, status;
  __asm__ __volatile__("fnstcw %0\n\tfnstsw %1" : "=m"(after), "=m"(status));
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(saved));
#if defined(__x86_64__)
  std::uint32_t after_csr;
  __asm__ __volatile__("stmxcsr %0" : "=m"(after_csr));
  __asm__ __volatile__("ldmxcsr %0" : : "m"(saved_csr));
  EXPECT_EQ(after_csr & ~kSseFlags, strict_csr) << "an entry point left MXCSR changed";
  EXPECT_EQ(after_csr & kSseFlags, 0u) << "SSE exception flags raised: " << after_csr;
#endif
  EXPECT_EQ(after, strict) << "an entry point left the control word changed";
  EXPECT_EQ(status & (kInvalid | kDenormal | kOverflow), 0) << "exception flags raised: " << status;
  // Every NaN and subnormal answers as documented: NaN 0 / 0 / 100000 / 0.0,
  // a subnormal as 0 does.
  for (std::size_t i : {0u, 1u, 2u}) {
    EXPECT_EQ(results[3 * i], 0);
    EXPECT_EQ(results[3 * i + 1], 0);
    EXPECT_EQ(results[3 * i + 2], 100000);
    EXPECT_EQ(flt_results[i], 0.0);
  }
  for (std::size_t i : {7u, 8u}) {
    EXPECT_EQ(results[3 * i], 0);
    EXPECT_EQ(results[3 * i + 1], 0);
    EXPECT_EQ(results[3 * i + 2], 100);
    EXPECT_EQ(flt_results[i], 0.0);
    EXPECT_FALSE(std::signbit(flt_results[i]));
  }
}

}  // namespace

namespace {


TEST(NumericAndDateEntries, NullNumberPointersReadAsZero) {
  // The server never passes them; a foreign caller must not crash the process.
  EXPECT_EQ(VELMO_ENTRY(BIN_AND)(nullptr, nullptr), 0);
  EXPECT_EQ(VELMO_ENTRY(BIN_OR)(nullptr, nullptr), 0);
  EXPECT_EQ(VELMO_ENTRY(GetBits)(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(VELMO_ENTRY(Trunc)(nullptr), 0);
  EXPECT_EQ(VELMO_ENTRY(Round)(nullptr), 0);
  EXPECT_EQ(VELMO_ENTRY(Trunc_flt)(nullptr), 0.0);
  EXPECT_EQ(VELMO_ENTRY(GetFracMult)(nullptr), 100);
  EXPECT_EQ(VELMO_ENTRY(GetDate)(nullptr), 0.0);
  EXPECT_EQ(VELMO_ENTRY(GetTime)(nullptr), 0);
  EXPECT_EQ(VELMO_ENTRY(DayOfWeek)(nullptr), 3);  // day 0 was a Wednesday
  EXPECT_EQ(VELMO_ENTRY(GetNumMonths)(nullptr, nullptr), 0);
}

}  // namespace
