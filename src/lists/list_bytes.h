// The bytes the comma-list rule (lists/split.h) turns on, as plain constants:
// one definition for the rule files and the vector kernels alike. The kernels
// include this header, so it holds values only, no function and nothing of the
// C++ standard library (see lists/kernels.h for why).
#pragma once

namespace velmo::list_bytes {

inline constexpr char kComma = ',';
inline constexpr char kQuote = '"';

// The blanks are the bytes kFirstBlank..kLastBlank: the space, tab, CR, LF and
// the other control characters. The vector kernels test them as the bytes
// above 0 and below kLastBlank + 1 read as signed bytes, which needs the range
// to begin right after 0 and to end below 0x7F (0x80..0xFF are negative, and so
// never blanks).
inline constexpr unsigned char kFirstBlank = 0x01;
inline constexpr unsigned char kLastBlank = 0x20;
static_assert(kFirstBlank == 1 && kLastBlank < 0x7F);

}  // namespace velmo::list_bytes
