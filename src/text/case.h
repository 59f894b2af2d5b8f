// Letter case through two fixed 256-entry byte tables: the letter pairs of
// ISO 8859-1, with 0xFF upper-cased to the ASCII letter Y. No locale or
// setting is consulted. On Windows-1251 Cyrillic this converts а..ц and ш..ю
// with their capitals, and leaves ч/Ч (0xF7/0xD7), Я (0xDF) and ё/Ё
// (0xB8/0xA8) as they are; UpperCase turns я (0xFF) into Y.
//
// Two implementations give the same bytes: a plain table walk, and an SSE2
// walk that computes the same maps as range tests on 16 bytes at a time. The
// SSE2 one is chosen once, at the first call, when the processor has SSE2
// (the library itself is built for plain i686).
#pragma once

#include <cstddef>
#include <span>

namespace velmo {

// Rewrites every byte of `text` in place by the upper-case table:
// 0x61..0x7A, 0xE0..0xF6 and 0xF8..0xFE go down by 0x20, 0xFF becomes 0x59,
// every other byte stays. One pass; the length never changes and no byte
// becomes NUL.
void UpperCase(std::span<char> text) noexcept;

// Rewrites every byte of `text` in place by the lower-case table:
// 0x41..0x5A, 0xC0..0xD6 and 0xD8..0xDE go up by 0x20, every other byte
// stays (0xD7, 0xDF and all of 0x80..0xBF included). One pass; the length
// never changes and no byte becomes NUL.
void LowerCase(std::span<char> text) noexcept;

// The same maps on a NUL-terminated string, in one pass that finds the NUL
// while it converts: every byte before the first NUL is rewritten, the NUL
// and everything after it are never written. Returns `text`; a null pointer
// comes back unchanged and nothing is touched.
char* UpperCaseString(char* text) noexcept;
char* LowerCaseString(char* text) noexcept;

// The two implementations, by name, for the tests and benchmarks that must
// run both. The Sse2 functions may be called only when HaveSse2() is true.
namespace case_detail {

// Whether the processor runs SSE2 code; asked once, safe from any thread.
bool HaveSse2() noexcept;

// The byte tables themselves.
unsigned char UpperByte(unsigned char b) noexcept;
unsigned char LowerByte(unsigned char b) noexcept;

void UpperCasePlain(std::span<char> text) noexcept;
void LowerCasePlain(std::span<char> text) noexcept;
void UpperCaseSse2(std::span<char> text) noexcept;
void LowerCaseSse2(std::span<char> text) noexcept;

char* UpperCaseStringPlain(char* text) noexcept;
char* LowerCaseStringPlain(char* text) noexcept;
char* UpperCaseStringSse2(char* text) noexcept;
char* LowerCaseStringSse2(char* text) noexcept;

}  // namespace case_detail

}  // namespace velmo
