// Letter case through two fixed 256-entry byte tables: the letter pairs of
// ISO 8859-1, with 0xFF upper-cased to the ASCII letter Y. No locale or
// setting is consulted. On Windows-1251 Cyrillic this converts а..ц and ш..ю
// with their capitals, and leaves ч/Ч (0xF7/0xD7), Я (0xDF) and ё/Ё
// (0xB8/0xA8) as they are; UpperCase turns я (0xFF) into Y.
#pragma once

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

}  // namespace velmo
