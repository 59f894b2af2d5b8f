#include "numeric/rounding.h"

#include "numeric/extended.h"
#include "platform/x87.h"

namespace velmo {

std::int32_t Trunc(double x) noexcept {
  const auto whole = TruncToInt64(x);
  return whole ? Low32(*whole) : 0;
}

std::int32_t Round(double x) noexcept {
  const auto whole = TruncToInt64(x);
  if (!whole) {
    return 0;
  }
  // The rest below is exact only at the full 64-bit precision; a caller may
  // run with the x87 precision set lower.
  ExtendedPrecisionScope extended;
  // x - whole is exact: both are within one unit of each other and x is a double.
  const long double rest = static_cast<long double>(x) - static_cast<long double>(*whole);
  // Work on the unsigned pattern: only the low 32 bits are kept, and a step
  // past the 64-bit range cannot happen (such doubles have no fraction).
  auto bits = static_cast<std::uint64_t>(*whole);
  const bool odd = (bits & 1u) != 0;
  if (rest > 0.5L || (rest == 0.5L && odd)) {
    bits += 1;
  } else if (rest < -0.5L || (rest == -0.5L && odd)) {
    bits -= 1;
  }
  return Low32(static_cast<std::int64_t>(bits));
}

double TruncFlt(double x) noexcept {
  if (__builtin_isnan(x)) {
    return 0.0;
  }
  return static_cast<double>(TruncExtended(x));
}

std::int32_t GetFracMult(double x) noexcept {
  if (__builtin_isnan(x) || __builtin_isinf(x)) {
    return 100000;
  }
  ExtendedPrecisionScope extended;
  for (const std::int32_t multiplier : {100, 1000, 10000}) {
    const long double product = static_cast<long double>(multiplier) * static_cast<long double>(x);
    const long double fraction = product - TruncExtended(product);  // in (-1, 1), exact
    long double w = fraction * 1000.0L;
    w = w + 0.5L;
    if (TruncToInt64(w) == 0) {  // -1 < w < 1
      return multiplier;
    }
  }
  return 100000;
}

}  // namespace velmo
