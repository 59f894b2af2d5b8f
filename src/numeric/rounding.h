// Truncation, rounding and the power of ten that makes a number whole.
//
// All work is done in the x87 extended format. Values that have no 64-bit
// integer part (NaN, infinities, magnitude 2^63 or more) are answered as
// documented at each function; none of them traps or stops the process.
#pragma once

#include <cstdint>

namespace velmo {

// x truncated toward zero to a 64-bit integer, then cut to its low 32 bits
// (3000000000.5 gives -1294967296). NaN, infinities and |x| >= 2^63 give 0.
std::int32_t Trunc(double x) noexcept;

// x rounded to the nearest integer, halves to the even one (2.5 gives 2,
// -1.5 gives -2), then cut to its low 32 bits. NaN, infinities and |x| >= 2^63
// give 0.
std::int32_t Round(double x) noexcept;

// x truncated toward zero, as a double; -0.7 gives +0. Values of magnitude
// 2^63 or more and infinities are already whole and come back unchanged;
// NaN gives 0.
double TruncFlt(double x) noexcept;

// The first of 100, 1000, 10000 whose product with x is whole within a
// one-sided tolerance (computed in the 80-bit format), else 100000.
// NaN and infinities give 100000: no multiplier makes them whole.
std::int32_t GetFracMult(double x) noexcept;

}  // namespace velmo
