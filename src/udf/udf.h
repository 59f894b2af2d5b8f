// What every UDF shim needs besides its declaration in udf/velmo_udf.h: a way
// to keep exceptions from ever reaching the server, and readers for arguments
// that arrive by reference.
#pragma once

#include "udf/velmo_udf.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace velmo {

// Runs `body` and returns its result; if anything is thrown, returns
// `fallback` instead. An exception that left an entry point would unwind into
// the server's own frames and terminate the database process.
template <class R, class F>
R NoThrow(R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

// A number or date argument. The server always passes a pointer to a value
// (an SQL NULL arrives as a pointer to zero); a null pointer, which only a
// foreign caller could pass, reads as that same zero instead of crashing.
template <class T>
T ArgValue(const T* p) noexcept {
  return p == nullptr ? T{} : *p;
}

// A double argument in a form the x87 unit can load without raising an
// exception. Loading a signalling NaN raises "invalid operation" and loading
// a subnormal raises "denormal operand"; a host that unmasks either would
// take a SIGFPE inside the library. So the pattern is read as an integer
// first: every NaN becomes the quiet NaN and every subnormal becomes +0 (the
// rounding functions answer a subnormal exactly as they answer 0). A null
// pointer reads as 0, as in ArgValue.
inline double ArgDouble(const double* p) noexcept {
  if (p == nullptr) {
    return 0.0;
  }
  std::uint64_t bits;
  std::memcpy(&bits, p, sizeof bits);
  const std::uint64_t exponent = (bits >> 52) & 0x7FFu;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (exponent == 0x7FFu && fraction != 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (exponent == 0 && fraction != 0) {
    return 0.0;
  }
  return *p;
}

}  // namespace velmo
