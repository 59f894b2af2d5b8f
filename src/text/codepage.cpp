#include "text/codepage.h"

#include "platform/cpu.h"

#include <immintrin.h>
#include <tmmintrin.h>

#include <cstdint>
#include <utility>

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

// ---- The high half as eight 16-entry shuffles --------------------------------
//
// Bytes below 0x80 never change. For a high byte x, let y = x - 0x80 (0..127),
// row r = y / 16 and column y % 16. A byte shuffle looks up a 16-entry table
// by the low four bits of each index byte, and gives 0 where the index has
// its top bit set. Shuffling table i by y - 16 * i therefore gives an entry
// exactly for the rows r >= i (y - 16 * i is 0..127 there, negative below),
// always at the byte's column. The tables hold differences: table 0 holds
// row 0's changes (what to XOR onto x), table i row i's changes XOR row
// (i - 1)'s, so the XOR of the shuffles of tables 0..r is row r's change.
// For bytes below 0x80 (y of 128..255) the shuffles give stray entries; they
// are masked off by the byte's own top bit.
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

// ---- SSSE3 path ----------------------------------------------------------------
//
// Compiled for SSSE3 function by function; nothing here runs unless the
// processor reported SSSE3 (see HaveSsse3).

#define VELMO_SSSE3 __attribute__((target("ssse3")))
#define VELMO_SSSE3_INLINE __attribute__((target("ssse3"), always_inline)) inline

struct Koi8ToWin1251Map {
  static constexpr const ByteMap& kTable = kKoi8ToWin1251;
  static constexpr const ShuffleTables& kShuffles = kKoi8ToWin1251Shuffles;
};
struct Win1251ToKoi8Map {
  static constexpr const ByteMap& kTable = kWin1251ToKoi8;
  static constexpr const ShuffleTables& kShuffles = kWin1251ToKoi8Shuffles;
};

constexpr bool RowIsZero(const ShuffleTables& s, int i) {
  for (unsigned char b : s.row[i]) {
    if (b != 0) return false;
  }
  return true;
}
// 0x80..0x9F change in neither direction: two of the eight shuffles are left out.
static_assert(RowIsZero(kKoi8ToWin1251Shuffles, 0) && RowIsZero(kKoi8ToWin1251Shuffles, 1) &&
              RowIsZero(kWin1251ToKoi8Shuffles, 0) && RowIsZero(kWin1251ToKoi8Shuffles, 1));

// Adds table `I`'s entries for the rows from I on; an all-zero table adds
// nothing and is skipped at compile time.
template <class Map, int I>
VELMO_SSSE3_INLINE __m128i AddRow(__m128i change, __m128i y) {
  if constexpr (RowIsZero(Map::kShuffles, I)) {
    return change;
  } else {
    const __m128i table = _mm_load_si128(reinterpret_cast<const __m128i*>(Map::kShuffles.row[I]));
    const __m128i index = _mm_sub_epi8(y, _mm_set1_epi8(static_cast<char>(16 * I)));
    return _mm_xor_si128(change, _mm_shuffle_epi8(table, index));
  }
}

template <class Map, int... I>
VELMO_SSSE3_INLINE __m128i Changes(__m128i y, std::integer_sequence<int, I...>) {
  __m128i change = _mm_setzero_si128();
  ((change = AddRow<Map, I>(change, y)), ...);
  return change;
}

template <class Map>
VELMO_SSSE3_INLINE __m128i Map16(__m128i x) {
  const __m128i y = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i change = Changes<Map>(y, std::make_integer_sequence<int, 8>{});
  const __m128i high = _mm_cmplt_epi8(x, _mm_setzero_si128());
  return _mm_xor_si128(x, _mm_and_si128(change, high));
}

template <class Map>
VELMO_SSSE3 void ApplySsse3(std::span<char> text) noexcept {
  char* p = text.data();
  std::size_t left = text.size();
  for (; left >= 16; left -= 16, p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Map16<Map>(x));
  }
  Apply(Map::kTable, {p, left});
}

// One aligned block: converted and stored whole when it holds no NUL (true:
// go on), else only its bytes before the NUL are rewritten, one at a time
// through the table (false: done). The last block goes through no buffer on
// the stack: this code runs uninstrumented (see below), and a memcpy out of
// such a buffer is still checked by AddressSanitizer, which reported it as
// stack-use-after-scope in the sanitizer build.
template <class Map>
VELMO_SSSE3_INLINE bool Block(char* p, __m128i x) {
  const unsigned nul =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())));
  if (nul == 0) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), Map16<Map>(x));
    return true;
  }
  auto* u = reinterpret_cast<unsigned char*>(p);
  for (const unsigned char* end = u + __builtin_ctz(nul); u != end; ++u) *u = Map::kTable[*u];
  return false;
}

// One pass to the NUL. Bytes up to the first 16-byte boundary go one at a
// time, then one aligned 16-byte block if needed to reach a 32-byte boundary;
// from there two aligned blocks are loaded at a time and tested together for
// a NUL; when they hold none they are left alone if all 32 bytes are ASCII,
// else converted and stored whole. The block holding the NUL is converted in
// a register and only its bytes before the NUL are written back.
//
// An aligned 16-byte load, and an aligned pair of them, never crosses a page,
// so the bytes read past the NUL lie on the page the NUL is on and the load
// cannot fault (the C library's own strlen reads the same way). Those bytes
// are never used and never written. AddressSanitizer would still report such
// a load when the block reaches into a redzone, so this one function is left
// uninstrumented; the plain path and the sized forms, which touch exactly the
// text, are instrumented as usual and the unit tests run both paths.
template <class Map>
VELMO_SSSE3 __attribute__((no_sanitize_address)) char* ApplyToNulSsse3(char* text) noexcept {
  char* p = text;
  while ((reinterpret_cast<std::uintptr_t>(p) & 15u) != 0) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == 0) return text;
    *p++ = static_cast<char>(Map::kTable[c]);
  }
  if ((reinterpret_cast<std::uintptr_t>(p) & 16u) != 0) {
    if (!Block<Map>(p, _mm_load_si128(reinterpret_cast<const __m128i*>(p)))) return text;
    p += 16;
  }
  for (;; p += 32) {
    const __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i x1 = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i any_nul = _mm_cmpeq_epi8(_mm_min_epu8(x0, x1), _mm_setzero_si128());
    if (_mm_movemask_epi8(any_nul) != 0) {
      if (Block<Map>(p, x0)) Block<Map>(p + 16, x1);
      return text;
    }
    if (_mm_movemask_epi8(_mm_or_si128(x0, x1)) == 0) continue;  // all ASCII: nothing changes
    _mm_store_si128(reinterpret_cast<__m128i*>(p), Map16<Map>(x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), Map16<Map>(x1));
  }
}

// ---- AVX-512 VBMI path ------------------------------------------------------------
//
// Bytes below 0x80 never change; a high byte x is looked up in the 128 entries
// table[0x80..0xFF] by its low seven bits, which is what one two-register
// byte permute (vpermi2b) does for 64 bytes at once. Each byte's top bit,
// moved into a mask register, then selects the bytes that are written: only
// the high bytes are stored, with a masked store, and ASCII bytes are never
// written at all. Compiled for AVX-512 function by function; nothing here
// runs unless the processor and the system reported it (see HaveAvx512Vbmi).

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

#define VELMO_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define VELMO_AVX512_INLINE \
  __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

template <class Map>
struct Avx512Table;
template <>
struct Avx512Table<Koi8ToWin1251Map> {
  static constexpr const HighHalf& kHigh = kKoi8ToWin1251High;
};
template <>
struct Avx512Table<Win1251ToKoi8Map> {
  static constexpr const HighHalf& kHigh = kWin1251ToKoi8High;
};

// The 128-entry table in two registers (entries 0..63 and 64..127).
struct HighRegs {
  __m512i low;
  __m512i high;
};

template <class Map>
VELMO_AVX512_INLINE HighRegs LoadHigh() {
  const unsigned char* b = Avx512Table<Map>::kHigh.b;
  return {_mm512_load_si512(b), _mm512_load_si512(b + 64)};
}

// Writes the converted bytes of `x` (the 64 bytes at p) where `store` has a
// bit; `store` must hold only high bytes' bits, so a byte's own top bit
// selects the upper table register and its low six the entry.
VELMO_AVX512_INLINE void StoreMapped(char* p, __mmask64 store, __m512i x, const HighRegs& t) {
  _mm512_mask_storeu_epi8(p, store, _mm512_permutex2var_epi8(t.low, x, t.high));
}

// The byte positions 0..63, to make the masks of a block's first or last
// bytes with one compare: building a 64-bit mask by shifts takes two general
// registers in 32-bit code and a trip through the stack, which costs more than
// the rest of a short text's conversion.
struct alignas(64) BytePositions {
  unsigned char b[64];
};
constexpr BytePositions kBytePositions = [] {
  BytePositions positions{};
  for (unsigned i = 0; i < 64; ++i) positions.b[i] = static_cast<unsigned char>(i);
  return positions;
}();

// The bits of the positions from `n` on (n < 64).
VELMO_AVX512_INLINE __mmask64 FromPosition(std::size_t n) {
  return _mm512_cmpge_epu8_mask(_mm512_load_si512(kBytePositions.b),
                                _mm512_set1_epi8(static_cast<char>(n)));
}

// Whether a mask has no bit set; a test of the mask register itself (plain
// 64-bit arithmetic on a mask takes two general registers in 32-bit code).
VELMO_AVX512_INLINE bool None(__mmask64 m) { return _kortestz_mask64_u8(m, m) != 0; }

// The bits of the bytes below the lowest set bit of `nul` (all 64 when none):
// nul - 1 with the bit itself cleared, computed in mask registers.
VELMO_AVX512_INLINE __mmask64 BeforeFirst(__mmask64 nul) {
  return _kandn_mask64(nul, _kadd_mask64(nul, ~__mmask64{0}));
}

// Whole 64-byte blocks with unaligned loads, then the last bytes with a
// masked load and store that touch exactly those bytes.
template <class Map>
VELMO_AVX512 void ApplyAvx512(std::span<char> text) noexcept {
  const HighRegs t = LoadHigh<Map>();
  char* p = text.data();
  std::size_t left = text.size();
  for (; left >= 64; left -= 64, p += 64) {
    const __m512i x = _mm512_loadu_si512(p);
    StoreMapped(p, _mm512_movepi8_mask(x), x, t);
  }
  if (left != 0) {
    const __mmask64 inside = _knot_mask64(FromPosition(left));
    const __m512i x = _mm512_maskz_loadu_epi8(inside, p);
    StoreMapped(p, _kand_mask64(_mm512_movepi8_mask(x), inside), x, t);
  }
}

// One pass to the NUL over aligned 64-byte blocks, the first one from the
// 64-byte boundary at or below the text's start. In each block the bytes that
// are written are the high bytes from the text's start (first block only) and
// before the block's first NUL, with one masked store: no byte before the
// text, nor the NUL or any byte after it, is ever written. A block with no
// high byte is not stored at all.
//
// An aligned 64-byte load never crosses a page, so the bytes it reads before
// the text or past the NUL lie on a page that holds the text and cannot fault
// (the C library's own strlen reads the same way); they are never used and
// never written. AddressSanitizer would still report such a load when the
// block reaches into a redzone, so this one function is left uninstrumented,
// as the SSSE3 walk is.
template <class Map>
VELMO_AVX512 __attribute__((no_sanitize_address)) char* ApplyToNulAvx512(char* text) noexcept {
  const HighRegs t = LoadHigh<Map>();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(text);
  char* p = text - (start & 63u);
  const __mmask64 from_start = FromPosition(start & 63u);
  __m512i x = _mm512_load_si512(p);
  __mmask64 nul = _mm512_mask_testn_epi8_mask(from_start, x, x);
  __mmask64 store = _kand_mask64(from_start, _mm512_movepi8_mask(x));
  while (None(nul)) {
    if (!None(store)) StoreMapped(p, store, x, t);
    p += 64;
    x = _mm512_load_si512(p);
    nul = _mm512_testn_epi8_mask(x, x);
    store = _mm512_movepi8_mask(x);
  }
  store = _kand_mask64(store, BeforeFirst(nul));
  if (!None(store)) StoreMapped(p, store, x, t);
  return text;
}

// ---- Selection -------------------------------------------------------------------

struct Paths {
  void (*koi8_to_win1251)(std::span<char>) noexcept;
  void (*win1251_to_koi8)(std::span<char>) noexcept;
  char* (*koi8_to_win1251_string)(char*) noexcept;
  char* (*win1251_to_koi8_string)(char*) noexcept;
};

// Chosen at the first call; the static's initialisation is thread-safe, and
// afterwards it is only read.
const Paths& Selected() noexcept {
  namespace cd = codepage_detail;
  static const Paths paths =
      cd::HaveAvx512Vbmi() ? Paths{cd::Koi8ToWin1251Avx512, cd::Win1251ToKoi8Avx512,
                                   cd::Koi8ToWin1251StringAvx512, cd::Win1251ToKoi8StringAvx512}
      : cd::HaveSsse3()    ? Paths{cd::Koi8ToWin1251Ssse3, cd::Win1251ToKoi8Ssse3,
                                   cd::Koi8ToWin1251StringSsse3, cd::Win1251ToKoi8StringSsse3}
                           : Paths{cd::Koi8ToWin1251Plain, cd::Win1251ToKoi8Plain,
                                   cd::Koi8ToWin1251StringPlain, cd::Win1251ToKoi8StringPlain};
  return paths;
}

}  // namespace

namespace codepage_detail {

bool HaveSsse3() noexcept { return cpu::Supported().ssse3; }

bool HaveAvx512Vbmi() noexcept { return cpu::Supported().avx512_vbmi; }

void Koi8ToWin1251Plain(std::span<char> text) noexcept { Apply(kKoi8ToWin1251, text); }
void Win1251ToKoi8Plain(std::span<char> text) noexcept { Apply(kWin1251ToKoi8, text); }
void Koi8ToWin1251Ssse3(std::span<char> text) noexcept { ApplySsse3<Koi8ToWin1251Map>(text); }
void Win1251ToKoi8Ssse3(std::span<char> text) noexcept { ApplySsse3<Win1251ToKoi8Map>(text); }

char* Koi8ToWin1251StringPlain(char* text) noexcept { return ApplyToNul(kKoi8ToWin1251, text); }
char* Win1251ToKoi8StringPlain(char* text) noexcept { return ApplyToNul(kWin1251ToKoi8, text); }
void Koi8ToWin1251Avx512(std::span<char> text) noexcept { ApplyAvx512<Koi8ToWin1251Map>(text); }
void Win1251ToKoi8Avx512(std::span<char> text) noexcept { ApplyAvx512<Win1251ToKoi8Map>(text); }
char* Koi8ToWin1251StringAvx512(char* text) noexcept {
  return ApplyToNulAvx512<Koi8ToWin1251Map>(text);
}
char* Win1251ToKoi8StringAvx512(char* text) noexcept {
  return ApplyToNulAvx512<Win1251ToKoi8Map>(text);
}
char* Koi8ToWin1251StringSsse3(char* text) noexcept {
  return ApplyToNulSsse3<Koi8ToWin1251Map>(text);
}
char* Win1251ToKoi8StringSsse3(char* text) noexcept {
  return ApplyToNulSsse3<Win1251ToKoi8Map>(text);
}

}  // namespace codepage_detail

void Koi8ToWin1251(std::span<char> text) noexcept { Selected().koi8_to_win1251(text); }

void Win1251ToKoi8(std::span<char> text) noexcept { Selected().win1251_to_koi8(text); }

char* Koi8ToWin1251String(char* text) noexcept {
  return text == nullptr ? nullptr : Selected().koi8_to_win1251_string(text);
}

char* Win1251ToKoi8String(char* text) noexcept {
  return text == nullptr ? nullptr : Selected().win1251_to_koi8_string(text);
}

}  // namespace velmo
