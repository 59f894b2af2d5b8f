#include "text/codepage.h"

#include "platform/cpu.h"
#include "text/kernels.h"

#include <cstddef>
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

// ---- The tables of the SSSE3 kernel ----------------------------------------------
//
// The SSSE3 kernel (text/kernels_ssse3.cpp, which describes the steps) looks
// up the high half through eight 16-entry byte shuffles: for a high byte x,
// y = x - 0x80, row r = y / 16 and column y % 16; table 0 holds row 0's
// changes (what to XOR onto x), table i row i's changes XOR row (i - 1)'s, so
// the XOR of the shuffles of tables 0..r, each at the byte's column, is row
// r's change.
struct alignas(16) ShuffleTables {
  unsigned char row[8][16];
};

constexpr unsigned char Change(const ByteMap& table, unsigned b) {
  return static_cast<unsigned char>(table[b] ^ b);
}

constexpr ShuffleTables BuildShuffles(const ByteMap& table) {
  ShuffleTables s{};
  for (unsigned r = 0; r < 8; ++r) {
    for (unsigned c = 0; c < 16; ++c) {
      const unsigned b = 0x80 + 16 * r + c;
      s.row[r][c] =
          static_cast<unsigned char>(Change(table, b) ^ (r == 0 ? 0 : Change(table, b - 16)));
    }
  }
  return s;
}

constexpr ShuffleTables kKoi8ToWin1251Shuffles = BuildShuffles(kKoi8ToWin1251);
constexpr ShuffleTables kWin1251ToKoi8Shuffles = BuildShuffles(kWin1251ToKoi8);

// The vector steps one byte at a time: the compile-time proof that they give
// the tables (the vector code itself is checked against the tables on every
// byte value at every position by the unit tests).
constexpr bool ShufflesGiveTheTable(const ByteMap& table, const ShuffleTables& s) {
  for (unsigned x = 0; x < 256; ++x) {
    const unsigned y = x ^ 0x80u;
    unsigned change = 0;
    for (unsigned i = 0; i < 8; ++i) {
      const unsigned index = (y - 16 * i) & 0xFFu;
      if ((index & 0x80u) == 0) change ^= s.row[i][index & 0x0Fu];
    }
    if ((x & 0x80u) == 0) change = 0;
    if ((x ^ change) != table[x]) return false;
  }
  return true;
}
static_assert(ShufflesGiveTheTable(kKoi8ToWin1251, kKoi8ToWin1251Shuffles) &&
                  ShufflesGiveTheTable(kWin1251ToKoi8, kWin1251ToKoi8Shuffles),
              "the SSSE3 shuffle steps give both code-page tables");

// 0x80..0x9F change in neither direction: the tables before kFirstShuffleRow
// are all zero, and the kernel leaves them out.
constexpr bool TablesBeforeTheKernelsAreZero(const ShuffleTables& s) {
  for (int i = 0; i < kernels::kFirstShuffleRow; ++i) {
    for (unsigned char b : s.row[i]) {
      if (b != 0) return false;
    }
  }
  return true;
}
static_assert(TablesBeforeTheKernelsAreZero(kKoi8ToWin1251Shuffles) &&
              TablesBeforeTheKernelsAreZero(kWin1251ToKoi8Shuffles));

// ---- The table of the AVX-512 kernel ----------------------------------------------
//
// The AVX-512 VBMI kernel (text/kernels_avx512.cpp) leaves bytes below 0x80
// as they are and looks a high byte x up in the 128 entries table[0x80..0xFF]
// by its low seven bits, 64 bytes at a time with one two-register byte permute.

struct alignas(64) HighHalf {
  unsigned char b[128];
};

constexpr HighHalf BuildHighHalf(const ByteMap& table) {
  HighHalf h{};
  for (unsigned i = 0; i < 128; ++i) h.b[i] = table[0x80 + i];
  return h;
}

constexpr HighHalf kKoi8ToWin1251High = BuildHighHalf(kKoi8ToWin1251);
constexpr HighHalf kWin1251ToKoi8High = BuildHighHalf(kWin1251ToKoi8);

// The vector step one byte at a time: a byte with its top bit clear stays,
// else the entry its low seven bits select.
constexpr bool HighHalfGivesTheTable(const ByteMap& table, const HighHalf& h) {
  for (unsigned x = 0; x < 256; ++x) {
    const unsigned mapped = (x & 0x80u) == 0 ? x : h.b[x & 0x7Fu];
    if (mapped != table[x]) return false;
  }
  return true;
}
static_assert(HighHalfGivesTheTable(kKoi8ToWin1251, kKoi8ToWin1251High) &&
                  HighHalfGivesTheTable(kWin1251ToKoi8, kWin1251ToKoi8High),
              "the 128-entry permute tables give both code-page tables");

// ---- The paths ------------------------------------------------------------------

// One direction: its table, and the tables its kernels look up.
struct Direction {
  const ByteMap& table;
  const ShuffleTables& shuffles;
  const HighHalf& high;
};

constexpr Direction kToWin1251{kKoi8ToWin1251, kKoi8ToWin1251Shuffles, kKoi8ToWin1251High};
constexpr Direction kToKoi8{kWin1251ToKoi8, kWin1251ToKoi8Shuffles, kWin1251ToKoi8High};

// The kernels are compiled for their own instruction sets; nothing calls them
// unless the processor (and, for AVX-512, the system) reported it (see
// HaveSsse3 and HaveAvx512Vbmi).
void ApplySsse3(const Direction& d, std::span<char> text) noexcept {
  kernels::CodePageSsse3(text.data(), text.size(), d.table.data(),
                         d.shuffles.row[kernels::kFirstShuffleRow]);
}

char* ApplyToNulSsse3(const Direction& d, char* text) noexcept {
  return kernels::CodePageToNulSsse3(text, d.table.data(), d.shuffles.row[kernels::kFirstShuffleRow]);
}

void ApplyAvx512(const Direction& d, std::span<char> text) noexcept {
  kernels::CodePageAvx512(text.data(), text.size(), d.high.b);
}

char* ApplyToNulAvx512(const Direction& d, char* text) noexcept {
  return kernels::CodePageToNulAvx512(text, d.high.b);
}

// ---- Selection -------------------------------------------------------------------

enum class Path { kPlain, kSsse3, kAvx512 };

// Chosen at the first call; the static's initialisation is thread-safe, and
// afterwards it is only read.
Path Selected() noexcept {
  static const Path path = codepage_detail::HaveAvx512Vbmi() ? Path::kAvx512
                           : codepage_detail::HaveSsse3()    ? Path::kSsse3
                                                             : Path::kPlain;
  return path;
}

void Convert(const Direction& d, std::span<char> text) noexcept {
  switch (Selected()) {
    case Path::kAvx512: return ApplyAvx512(d, text);
    case Path::kSsse3: return ApplySsse3(d, text);
    case Path::kPlain: return Apply(d.table, text);
  }
}

char* ConvertString(const Direction& d, char* text) noexcept {
  if (text == nullptr) return nullptr;
  switch (Selected()) {
    case Path::kAvx512: return ApplyToNulAvx512(d, text);
    case Path::kSsse3: return ApplyToNulSsse3(d, text);
    case Path::kPlain: break;
  }
  return ApplyToNul(d.table, text);
}

}  // namespace

namespace codepage_detail {

bool HaveSsse3() noexcept { return cpu::Supported().ssse3; }

bool HaveAvx512Vbmi() noexcept { return cpu::Supported().avx512_vbmi; }

void Koi8ToWin1251Plain(std::span<char> text) noexcept { Apply(kKoi8ToWin1251, text); }
void Win1251ToKoi8Plain(std::span<char> text) noexcept { Apply(kWin1251ToKoi8, text); }
void Koi8ToWin1251Ssse3(std::span<char> text) noexcept { ApplySsse3(kToWin1251, text); }
void Win1251ToKoi8Ssse3(std::span<char> text) noexcept { ApplySsse3(kToKoi8, text); }
void Koi8ToWin1251Avx512(std::span<char> text) noexcept { ApplyAvx512(kToWin1251, text); }
void Win1251ToKoi8Avx512(std::span<char> text) noexcept { ApplyAvx512(kToKoi8, text); }

char* Koi8ToWin1251StringPlain(char* text) noexcept { return ApplyToNul(kKoi8ToWin1251, text); }
char* Win1251ToKoi8StringPlain(char* text) noexcept { return ApplyToNul(kWin1251ToKoi8, text); }
char* Koi8ToWin1251StringSsse3(char* text) noexcept { return ApplyToNulSsse3(kToWin1251, text); }
char* Win1251ToKoi8StringSsse3(char* text) noexcept { return ApplyToNulSsse3(kToKoi8, text); }
char* Koi8ToWin1251StringAvx512(char* text) noexcept { return ApplyToNulAvx512(kToWin1251, text); }
char* Win1251ToKoi8StringAvx512(char* text) noexcept { return ApplyToNulAvx512(kToKoi8, text); }

}  // namespace codepage_detail

void Koi8ToWin1251(std::span<char> text) noexcept { Convert(kToWin1251, text); }

void Win1251ToKoi8(std::span<char> text) noexcept { Convert(kToKoi8, text); }

char* Koi8ToWin1251String(char* text) noexcept { return ConvertString(kToWin1251, text); }

char* Win1251ToKoi8String(char* text) noexcept { return ConvertString(kToKoi8, text); }

}  // namespace velmo
