// Cyrillic text between the KOI8-U and Windows-1251 code pages, in place.
// The one source of truth is WK_PAIR, the 74 letter pairs; the two 256-entry
// lookup tables are derived from it at compile time and give exactly what a
// search over the pairs in their stored order would give.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace velmo {

struct CodePair {
  unsigned char koi8u;    // the letter's KOI8-U byte
  unsigned char win1251;  // the same letter's Windows-1251 byte
};

// The 74 Cyrillic letters of KOI8-U (the 66 Russian letters with ё and Ё,
// and Ukrainian є і ї ґ with their capitals), in ascending KOI8-U order:
// 10 letters outside the main block, then the small letters C0..DF, then
// the capitals E0..FF.
// clang-format off
inline constexpr std::array<CodePair, 74> WK_PAIR{{
    // ё          є          і          ї          ґ
    {0xA3, 0xB8}, {0xA4, 0xBA}, {0xA6, 0xB3}, {0xA7, 0xBF}, {0xAD, 0xB4},
    // Ё          Є          І          Ї          Ґ
    {0xB3, 0xA8}, {0xB4, 0xAA}, {0xB6, 0xB2}, {0xB7, 0xAF}, {0xBD, 0xA5},
    // ю а б ц д е ф г
    {0xC0, 0xFE}, {0xC1, 0xE0}, {0xC2, 0xE1}, {0xC3, 0xF6}, {0xC4, 0xE4}, {0xC5, 0xE5}, {0xC6, 0xF4}, {0xC7, 0xE3},
    // х и й к л м н о
    {0xC8, 0xF5}, {0xC9, 0xE8}, {0xCA, 0xE9}, {0xCB, 0xEA}, {0xCC, 0xEB}, {0xCD, 0xEC}, {0xCE, 0xED}, {0xCF, 0xEE},
    // п я р с т у ж в
    {0xD0, 0xEF}, {0xD1, 0xFF}, {0xD2, 0xF0}, {0xD3, 0xF1}, {0xD4, 0xF2}, {0xD5, 0xF3}, {0xD6, 0xE6}, {0xD7, 0xE2},
    // ь ы з ш э щ ч ъ
    {0xD8, 0xFC}, {0xD9, 0xFB}, {0xDA, 0xE7}, {0xDB, 0xF8}, {0xDC, 0xFD}, {0xDD, 0xF9}, {0xDE, 0xF7}, {0xDF, 0xFA},
    // Ю А Б Ц Д Е Ф Г
    {0xE0, 0xDE}, {0xE1, 0xC0}, {0xE2, 0xC1}, {0xE3, 0xD6}, {0xE4, 0xC4}, {0xE5, 0xC5}, {0xE6, 0xD4}, {0xE7, 0xC3},
    // Х И Й К Л М Н О
    {0xE8, 0xD5}, {0xE9, 0xC8}, {0xEA, 0xC9}, {0xEB, 0xCA}, {0xEC, 0xCB}, {0xED, 0xCC}, {0xEE, 0xCD}, {0xEF, 0xCE},
    // П Я Р С Т У Ж В
    {0xF0, 0xCF}, {0xF1, 0xDF}, {0xF2, 0xD0}, {0xF3, 0xD1}, {0xF4, 0xD2}, {0xF5, 0xD3}, {0xF6, 0xC6}, {0xF7, 0xC2},
    // Ь Ы З Ш Э Щ Ч Ъ
    {0xF8, 0xDC}, {0xF9, 0xDB}, {0xFA, 0xC7}, {0xFB, 0xD8}, {0xFC, 0xDD}, {0xFD, 0xD9}, {0xFE, 0xD7}, {0xFF, 0xDA},
}};
// clang-format on

using ByteMap = std::array<unsigned char, 256>;

namespace codepage_detail {

// What a search of WK_PAIR in stored order gives for byte b: the other
// column of the first pair whose `from` column holds b, else b itself.
constexpr unsigned char SearchPairs(unsigned char b, bool from_koi8u) {
  for (const auto& p : WK_PAIR) {
    if ((from_koi8u ? p.koi8u : p.win1251) == b) return from_koi8u ? p.win1251 : p.koi8u;
  }
  return b;
}

// The 256-entry table: identity, then each pair written into its slot.
constexpr ByteMap Derive(bool from_koi8u) {
  ByteMap t{};
  for (std::size_t b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(b);
  for (const auto& p : WK_PAIR) {
    if (from_koi8u) {
      t[p.koi8u] = p.win1251;
    } else {
      t[p.win1251] = p.koi8u;
    }
  }
  return t;
}

}  // namespace codepage_detail

inline constexpr ByteMap kKoi8ToWin1251 = codepage_detail::Derive(true);
inline constexpr ByteMap kWin1251ToKoi8 = codepage_detail::Derive(false);

// Rewrites each byte of `text` that is a KOI8-U letter of WK_PAIR into the
// same letter's Windows-1251 byte; every other byte stays. Each position is
// converted once (a byte just written is never looked up again). One pass;
// the length never changes and no byte becomes NUL.
void Koi8ToWin1251(std::span<char> text) noexcept;

// The same from Windows-1251 to KOI8-U. Windows-1251 bytes that are not
// letters of WK_PAIR (ASCII, ў, ј, ђ and the other non-Russian,
// non-Ukrainian bytes of 0x80..0xBF) stay as they are.
void Win1251ToKoi8(std::span<char> text) noexcept;

// The same two conversions on a NUL-terminated string, in one pass that finds
// the NUL while it converts (runs of ASCII left as they are): every byte
// before the first NUL is rewritten, the NUL and what follows it are never
// written. Returns `text`; a null pointer comes back unchanged and nothing is
// touched.
char* Koi8ToWin1251String(char* text) noexcept;
char* Win1251ToKoi8String(char* text) noexcept;

// Three implementations give the same bytes: a plain one (the table byte by
// byte; the NUL-terminated form eight bytes at a time from the first 8-byte
// boundary), an SSSE3 one that looks up the 128 high bytes of 16 bytes at a
// time with byte shuffles, and an AVX-512 one (VBMI byte permutes) that looks
// them up 64 bytes at a time and writes only the high bytes with masked
// stores. One is chosen once, at the first call: AVX-512 when the processor
// and the system support AVX-512 F, BW and VBMI, else SSSE3 when the processor
// has it, else the plain one (the library itself is built for plain i686).
// They are named here for the tests and benchmarks that must run them all;
// the Ssse3 functions may be called only when HaveSsse3() is true, the Avx512
// ones only when HaveAvx512Vbmi() is true.
namespace codepage_detail {

// Whether the processor runs SSSE3 code; asked once, safe from any thread.
bool HaveSsse3() noexcept;
// Whether AVX-512 F, BW and VBMI code can run (the processor has them and the
// system saves the 512-bit and mask registers); asked once, thread-safe.
bool HaveAvx512Vbmi() noexcept;

void Koi8ToWin1251Plain(std::span<char> text) noexcept;
void Win1251ToKoi8Plain(std::span<char> text) noexcept;
void Koi8ToWin1251Ssse3(std::span<char> text) noexcept;
void Win1251ToKoi8Ssse3(std::span<char> text) noexcept;
void Koi8ToWin1251Avx512(std::span<char> text) noexcept;
void Win1251ToKoi8Avx512(std::span<char> text) noexcept;

char* Koi8ToWin1251StringPlain(char* text) noexcept;
char* Win1251ToKoi8StringPlain(char* text) noexcept;
char* Koi8ToWin1251StringSsse3(char* text) noexcept;
char* Win1251ToKoi8StringSsse3(char* text) noexcept;
char* Koi8ToWin1251StringAvx512(char* text) noexcept;
char* Win1251ToKoi8StringAvx512(char* text) noexcept;

}  // namespace codepage_detail

}  // namespace velmo
