// A double argument in a form the x87 unit can load without raising an
// exception, for every front end that takes doubles from the server.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace velmo {

// The double whose 8 bytes are at `bytes`, read as an integer pattern first:
// loading a signalling NaN raises "invalid operation" and loading a subnormal
// raises "denormal operand", and a host that unmasks either would take a
// SIGFPE inside the library. So every NaN becomes the quiet NaN and every
// subnormal becomes +0 (the rounding functions answer a subnormal exactly as
// they answer 0); every other value comes back as it is.
inline double LoadableDouble(const void* bytes) noexcept {
  std::uint64_t bits;
  std::memcpy(&bits, bytes, sizeof bits);
  const std::uint64_t exponent = (bits >> 52) & 0x7FFu;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (exponent == 0x7FFu && fraction != 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (exponent == 0 && fraction != 0) {
    return 0.0;
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace velmo
