#include "text/codepage.h"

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
static_assert(kKoi8ToWin1251[0xC1] == 0xE0 && kWin1251ToKoi8[0xE0] == 0xC1, "a");

void Apply(const ByteMap& table, std::span<char> text) noexcept {
  for (char& c : text) {
    c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  }
}

}  // namespace

void Koi8ToWin1251(std::span<char> text) noexcept { Apply(kKoi8ToWin1251, text); }

void Win1251ToKoi8(std::span<char> text) noexcept { Apply(kWin1251ToKoi8, text); }

}  // namespace velmo
