// Exact float-to-integer steps in the x87 80-bit format.
//
// On i386 and x86-64 alike `long double` is the x87 extended format (64-bit
// significand), and every double converts to it exactly. These helpers never
// convert a value that does not fit: a C++ conversion out of range is
// undefined behaviour.
#pragma once

#include <cstdint>
#include <optional>

namespace velmo {

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "the arithmetic of this library is defined in the x87 extended format");

inline constexpr long double kTwoPow63 = 9223372036854775808.0L;

// x truncated toward zero as a signed 64-bit integer, or nothing when x is NaN
// or its whole part lies outside the 64-bit range. NaN is tested with a quiet
// comparison first, so no invalid-operation exception is raised on any input
// (an ordered comparison or an integer store of NaN would raise one, and a
// host that unmasks it would take a SIGFPE).
constexpr std::optional<std::int64_t> TruncToInt64(long double x) noexcept {
  if (__builtin_isnan(x) || !(x > -kTwoPow63 - 1.0L && x < kTwoPow63)) {
    return std::nullopt;
  }
  // Values in (-2^63 - 1, -2^63) truncate to -2^63, which fits.
  if (x <= -kTwoPow63) {
    return INT64_MIN;
  }
  return static_cast<std::int64_t>(x);
}

// x truncated toward zero, kept in the extended format. A value of magnitude
// 2^63 or more is already whole (the significand has 64 bits).
constexpr long double TruncExtended(long double x) noexcept {
  if (auto whole = TruncToInt64(x)) {
    long double t = static_cast<long double>(*whole);
    return (t == 0.0L) ? 0.0L : t;  // -0.7 truncates to +0, not -0
  }
  return x;  // NaN, infinities and whole values beyond 2^63 stay as they are
}

// The low 32 bits of a 64-bit integer, read as a signed 32-bit integer.
constexpr std::int32_t Low32(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace velmo
