// The case maps of text/case.h as range tests, for 16 bytes at a time: the
// constants the SSE2 kernel (text/kernels_sse2.cpp) builds its vector steps
// from. text/case.cpp proves at compile time that the same steps, one byte at
// a time, give its two tables. Constants only: a kernel file includes this
// header (text/kernels.h says what such a header may hold).
//
// Upper: a..z, and E0..FE except F7, go down by 0x20; FF becomes 0x59.
//   Flipping bit 3 swaps F7 and FF and maps E0..FF onto itself, so one range
//   test of x ^ 0x08 over E0..FE picks E0..FF except F7. FF, taken down by
//   0x20 with the letters to DF, then loses the bits 0x86: DF & ~86 = 59.
// Lower: A..Z, and C0..DE except D7, go up by 0x20.
#pragma once

namespace velmo::kernels {

struct UpperRanges {
  static constexpr unsigned char kAsciiFirst = 0x61, kAsciiLast = 0x7A;
  static constexpr unsigned char kFlip = 0x08, kHighFirst = 0xE0, kHighLast = 0xFE;
  static constexpr unsigned char kShift = 0x20;
  static constexpr unsigned char kFF = 0xFF, kFFClear = 0x86;
};

struct LowerRanges {
  static constexpr unsigned char kAsciiFirst = 0x41, kAsciiLast = 0x5A;
  static constexpr unsigned char kHighFirst = 0xC0, kHighLast = 0xDE, kHighHole = 0xD7;
  static constexpr unsigned char kShift = 0x20;
};

}  // namespace velmo::kernels
