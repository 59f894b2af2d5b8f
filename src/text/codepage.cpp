#include "text/codepage.h"

#include <cstdint>

namespace velmo {

namespace {

constexpr bool NoByteTwice(bool koi8u_column) {
  bool seen[256] = {};
  for (const auto& p : WK_PAIR) {
    const unsigned char b = koi8u_column ? p.koi8u : p.win1251;
    if (seen[b]) return false;
    seen[b] = true;
  }
  return true;
}

constexpr bool NoNulAndAllAboveAscii() {
  for (const auto& p : WK_PAIR) {
    if (p.koi8u < 0x80 || p.win1251 < 0x80) return false;  // so never 0 either
  }
  return true;
}

constexpr bool SortedByKoi8u() {
  for (std::size_t i = 1; i < WK_PAIR.size(); ++i) {
    if (WK_PAIR[i - 1].koi8u >= WK_PAIR[i].koi8u) return false;
  }
  return true;
}

// 10 letters below the main block, then C0..DF and E0..FF complete.
constexpr bool CoversTheKoi8uLetters() {
  int outside = 0, small = 0, capital = 0;
  for (const auto& p : WK_PAIR) {
    if (p.koi8u < 0xC0) ++outside;
    else if (p.koi8u < 0xE0) ++small;
    else ++capital;
  }
  return outside == 10 && small == 32 && capital == 32;
}

constexpr bool DerivedTablesAgreeWithSearch() {
  for (unsigned b = 0; b < 256; ++b) {
    const auto u = static_cast<unsigned char>(b);
    if (kKoi8ToWin1251[b] != codepage_detail::SearchPairs(u, true)) return false;
    if (kWin1251ToKoi8[b] != codepage_detail::SearchPairs(u, false)) return false;
  }
  return true;
}

static_assert(WK_PAIR.size() == 74, "74 letter pairs");
static_assert(NoByteTwice(true) && NoByteTwice(false), "no byte twice in either column");
static_assert(NoNulAndAllAboveAscii(), "every pair byte is above 0x7F: none maps to or from NUL");
static_assert(SortedByKoi8u(), "pairs in ascending KOI8-U order");
static_assert(CoversTheKoi8uLetters(), "10 + 32 + 32 letters");
static_assert(DerivedTablesAgreeWithSearch(), "each 256-entry table equals the pair search");
constexpr bool AsciiStays() {
  for (unsigned b = 0; b < 0x80; ++b) {
    if (kKoi8ToWin1251[b] != b || kWin1251ToKoi8[b] != b) return false;
  }
  return true;
}
static_assert(AsciiStays(), "both tables keep 0x00..0x7F");
static_assert(kKoi8ToWin1251[0xC1] == 0xE0 && kWin1251ToKoi8[0xE0] == 0xC1, "a");

void Apply(const ByteMap& table, std::span<char> text) noexcept {
  for (char& c : text) {
    c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  }
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the word walk takes byte 0 as the low byte");

using Word = std::uint32_t __attribute__((may_alias));

// A word holds a zero byte exactly when this is non-zero (the borrow of a
// zero byte sets its top bit; a byte with its own top bit set is masked out).
constexpr bool HasZeroByte(std::uint32_t w) { return ((w - 0x01010101u) & ~w & 0x80808080u) != 0; }
static_assert(HasZeroByte(0x41004141u) && HasZeroByte(0x00FFFFFFu) && HasZeroByte(0x80808000u) &&
              !HasZeroByte(0x01010101u) && !HasZeroByte(0xFFFFFFFFu) && !HasZeroByte(0x80018001u));

std::uint32_t LookUp(const ByteMap& table, std::uint32_t w) noexcept {
  return static_cast<std::uint32_t>(table[w & 0xFFu]) |
         static_cast<std::uint32_t>(table[(w >> 8) & 0xFFu]) << 8 |
         static_cast<std::uint32_t>(table[(w >> 16) & 0xFFu]) << 16 |
         static_cast<std::uint32_t>(table[w >> 24]) << 24;
}

// Bytes up to the first 8-byte boundary go one at a time; then each aligned
// pair of 4-byte words is loaded and tested for a NUL and, when it holds
// none, left alone when all eight bytes are ASCII (both tables keep them),
// else looked up byte by byte and stored as two words. From the pair holding
// the NUL on, bytes go one at a time again, up to the NUL.
//
// An aligned 8-byte pair never crosses a page, so the bytes read past the
// NUL lie on the page the NUL is on and cannot fault (the C library's strlen
// reads the same way); they are never used and never written.
// AddressSanitizer would still report such a load when the pair reaches into
// a redzone, so this one function is left uninstrumented; the sized bodies
// above touch exactly the text and the unit tests run both.
__attribute__((no_sanitize_address)) char* ApplyToNul(const ByteMap& table, char* text) noexcept {
  auto* p = reinterpret_cast<unsigned char*>(text);
  while ((reinterpret_cast<std::uintptr_t>(p) & 7u) != 0) {
    if (*p == 0) return text;
    *p = table[*p];
    ++p;
  }
  for (;; p += 8) {
    const std::uint32_t w0 = reinterpret_cast<const Word*>(p)[0];
    const std::uint32_t w1 = reinterpret_cast<const Word*>(p)[1];
    if (HasZeroByte(w0) || HasZeroByte(w1)) break;
    if (((w0 | w1) & 0x80808080u) == 0) continue;
    reinterpret_cast<Word*>(p)[0] = LookUp(table, w0);
    reinterpret_cast<Word*>(p)[1] = LookUp(table, w1);
  }
  for (; *p != 0; ++p) *p = table[*p];
  return text;
}

}  // namespace

void Koi8ToWin1251(std::span<char> text) noexcept { Apply(kKoi8ToWin1251, text); }

void Win1251ToKoi8(std::span<char> text) noexcept { Apply(kWin1251ToKoi8, text); }

char* Koi8ToWin1251String(char* text) noexcept {
  return text == nullptr ? nullptr : ApplyToNul(kKoi8ToWin1251, text);
}

char* Win1251ToKoi8String(char* text) noexcept {
  return text == nullptr ? nullptr : ApplyToNul(kWin1251ToKoi8, text);
}

}  // namespace velmo
