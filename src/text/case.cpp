#include "text/case.h"

#include "platform/cpu.h"

#include <emmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace velmo {

namespace {

using ByteTable = std::array<unsigned char, 256>;

struct ShiftedRange {
  unsigned first, last;  // inclusive
  int shift;             // added to each byte of the range
};

constexpr ByteTable BuildTable(std::initializer_list<ShiftedRange> ranges) {
  ByteTable table{};
  for (unsigned b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
  for (const auto& r : ranges) {
    for (unsigned b = r.first; b <= r.last; ++b) {
      table[b] = static_cast<unsigned char>(static_cast<int>(b) + r.shift);
    }
  }
  return table;
}

//                 a..z            à..ö            ø..þ            ÿ -> Y
constexpr ByteTable kUpper = BuildTable({{0x61, 0x7A, -0x20}, {0xE0, 0xF6, -0x20},
                                         {0xF8, 0xFE, -0x20}, {0xFF, 0xFF, 0x59 - 0xFF}});
//                 A..Z            À..Ö            Ø..Þ
constexpr ByteTable kLower = BuildTable({{0x41, 0x5A, +0x20}, {0xC0, 0xD6, +0x20},
                                         {0xD8, 0xDE, +0x20}});

constexpr int ChangedBytes(const ByteTable& t) {
  int n = 0;
  for (unsigned b = 0; b < 256; ++b) n += t[b] != b ? 1 : 0;
  return n;
}

constexpr bool NoByteBecomesNul(const ByteTable& t) {
  for (unsigned b = 1; b < 256; ++b) {
    if (t[b] == 0) return false;
  }
  return true;
}

// Every byte that LowerCase changes comes back under UpperCase, and the
// other way round for every byte except 0xFF (upper-cased to Y, which
// lower-cases to y).
constexpr bool TablesArePairs() {
  for (unsigned b = 0; b < 256; ++b) {
    if (kLower[b] != b && kUpper[kLower[b]] != b) return false;
    if (b != 0xFF && kUpper[b] != b && kLower[kUpper[b]] != b) return false;
  }
  return true;
}

static_assert(ChangedBytes(kUpper) == 26 + 23 + 7 + 1, "upper case changes 57 bytes");
static_assert(ChangedBytes(kLower) == 26 + 23 + 7, "lower case changes 56 bytes");
static_assert(NoByteBecomesNul(kUpper) && NoByteBecomesNul(kLower), "no byte maps to NUL");
static_assert(TablesArePairs(), "the case tables are inverse letter pairs");
static_assert(kUpper[0xFF] == 'Y' && kUpper[0xF7] == 0xF7 && kLower[0xD7] == 0xD7 &&
                  kLower[0xDF] == 0xDF,
              "0xFF upper-cases to Y; the multiplication and division signs and 0xDF stay");

// ---- The maps as range tests, for 16 bytes at a time ------------------------
//
// Upper: a..z, and E0..FE except F7, go down by 0x20; FF becomes 0x59.
//   Flipping bit 3 swaps F7 and FF and maps E0..FF onto itself, so one range
//   test of x ^ 0x08 over E0..FE picks E0..FF except F7. FF, taken down by
//   0x20 with the letters to DF, then loses the bits 0x86: DF & ~86 = 59.
// Lower: A..Z, and C0..DE except D7, go up by 0x20.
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

// The same steps one byte at a time: the compile-time proof that the steps
// above give the tables (the vector code is checked against the tables on
// every byte value by the unit tests).
constexpr bool InRange(unsigned b, unsigned first, unsigned last) { return b - first <= last - first; }
constexpr bool RangesGiveTheTables() {
  using U = UpperRanges;
  using L = LowerRanges;
  for (unsigned b = 0; b < 256; ++b) {
    const bool upper_letter =
        InRange(b, U::kAsciiFirst, U::kAsciiLast) || InRange(b ^ U::kFlip, U::kHighFirst, U::kHighLast);
    unsigned up = upper_letter ? b - U::kShift : b;
    if (b == U::kFF) up &= ~static_cast<unsigned>(U::kFFClear);
    const bool lower_letter = InRange(b, L::kAsciiFirst, L::kAsciiLast) ||
                              (InRange(b, L::kHighFirst, L::kHighLast) && b != L::kHighHole);
    const unsigned low = lower_letter ? b + L::kShift : b;
    if (kUpper[b] != up || kLower[b] != low) return false;
  }
  return true;
}
static_assert(RangesGiveTheTables(), "the SSE2 range tests give the case tables");

// ---- Plain path: the tables --------------------------------------------------

void Apply(const ByteTable& table, std::span<char> text) noexcept {
  for (char& c : text) {
    c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  }
}

char* ApplyToNul(const ByteTable& table, char* text) noexcept {
  for (char* p = text; *p != '\0'; ++p) {
    *p = static_cast<char>(table[static_cast<unsigned char>(*p)]);
  }
  return text;
}

// ---- SSE2 path ---------------------------------------------------------------
//
// Compiled for SSE2 function by function; nothing here runs unless the
// processor reported SSE2 (see HaveSse2).

#define VELMO_SSE2 __attribute__((target("sse2")))
#define VELMO_SSE2_INLINE __attribute__((target("sse2"), always_inline)) inline

// 0xFF in each byte where first <= x <= last (unsigned), else 0: x is moved
// so that `first` lands on -128, and one signed compare tells the range.
VELMO_SSE2_INLINE __m128i ByteInRange(__m128i x, unsigned char first, unsigned char last) {
  const __m128i moved = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - first)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + (last - first + 1))));
}

struct UpperCase16 {
  static constexpr const ByteTable& kTable = kUpper;
  VELMO_SSE2_INLINE static __m128i Map(__m128i x) {
    using R = UpperRanges;
    const __m128i flipped = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(R::kFlip)));
    const __m128i letter = _mm_or_si128(ByteInRange(x, R::kAsciiFirst, R::kAsciiLast),
                                        ByteInRange(flipped, R::kHighFirst, R::kHighLast));
    const __m128i shifted =
        _mm_sub_epi8(x, _mm_and_si128(letter, _mm_set1_epi8(static_cast<char>(R::kShift))));
    const __m128i ff = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(R::kFF)));
    return _mm_andnot_si128(_mm_and_si128(ff, _mm_set1_epi8(static_cast<char>(R::kFFClear))), shifted);
  }
};

struct LowerCase16 {
  static constexpr const ByteTable& kTable = kLower;
  VELMO_SSE2_INLINE static __m128i Map(__m128i x) {
    using R = LowerRanges;
    const __m128i hole = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(R::kHighHole)));
    const __m128i letter = _mm_or_si128(ByteInRange(x, R::kAsciiFirst, R::kAsciiLast),
                                        _mm_andnot_si128(hole, ByteInRange(x, R::kHighFirst, R::kHighLast)));
    return _mm_add_epi8(x, _mm_and_si128(letter, _mm_set1_epi8(static_cast<char>(R::kShift))));
  }
};

template <class Case>
VELMO_SSE2 void ApplySse2(std::span<char> text) noexcept {
  char* p = text.data();
  std::size_t left = text.size();
  for (; left >= 16; left -= 16, p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Case::Map(x));
  }
  Apply(Case::kTable, {p, left});
}

// One aligned block: converted and stored whole when it holds no NUL (true:
// go on), else only its bytes before the NUL are converted (false: done).
template <class Case>
VELMO_SSE2_INLINE bool Block(char* p, __m128i x) {
  const unsigned nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())));
  if (nul == 0) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), Case::Map(x));
    return true;
  }
  // The bytes before the NUL are finished through the table, in place: no
  // stack copy, so nothing outside the text is touched in this block.
  auto* u = reinterpret_cast<unsigned char*>(p);
  for (const unsigned char* end = u + __builtin_ctz(nul); u != end; ++u) *u = Case::kTable[*u];
  return false;
}

// One pass to the NUL. Bytes up to the first 16-byte boundary go one at a
// time, then one aligned 16-byte block if needed to reach a 32-byte boundary;
// from there two aligned blocks are loaded at a time, tested together for a
// NUL and, when they hold none, converted and stored whole. In the block
// holding the NUL only the bytes before the NUL are converted.
//
// An aligned 16-byte load, and an aligned pair of them, never crosses a page,
// so the bytes read past the NUL lie on the page the NUL is on and the load
// cannot fault (the C library's own strlen reads the same way). Those bytes
// are never used and never written. AddressSanitizer would still report such
// a load when the block reaches into a redzone, so this one function is left
// uninstrumented; the plain path, which touches exactly the string, is
// instrumented as usual and the unit tests run both.
template <class Case>
VELMO_SSE2 __attribute__((no_sanitize_address)) char* ApplyToNulSse2(char* text) noexcept {
  char* p = text;
  while ((reinterpret_cast<std::uintptr_t>(p) & 15u) != 0) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == 0) return text;
    *p++ = static_cast<char>(Case::kTable[c]);
  }
  if ((reinterpret_cast<std::uintptr_t>(p) & 16u) != 0) {
    if (!Block<Case>(p, _mm_load_si128(reinterpret_cast<const __m128i*>(p)))) return text;
    p += 16;
  }
  for (;; p += 32) {
    const __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i x1 = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i any_nul = _mm_cmpeq_epi8(_mm_min_epu8(x0, x1), _mm_setzero_si128());
    if (_mm_movemask_epi8(any_nul) != 0) {
      if (Block<Case>(p, x0)) Block<Case>(p + 16, x1);
      return text;
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(p), Case::Map(x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), Case::Map(x1));
  }
}

// ---- Selection ---------------------------------------------------------------

struct Paths {
  void (*upper)(std::span<char>) noexcept;
  void (*lower)(std::span<char>) noexcept;
  char* (*upper_string)(char*) noexcept;
  char* (*lower_string)(char*) noexcept;
};

// Chosen at the first call; the static's initialisation is thread-safe, and
// afterwards it is only read.
const Paths& Selected() noexcept {
  static const Paths paths = case_detail::HaveSse2()
                                 ? Paths{case_detail::UpperCaseSse2, case_detail::LowerCaseSse2,
                                         case_detail::UpperCaseStringSse2,
                                         case_detail::LowerCaseStringSse2}
                                 : Paths{case_detail::UpperCasePlain, case_detail::LowerCasePlain,
                                         case_detail::UpperCaseStringPlain,
                                         case_detail::LowerCaseStringPlain};
  return paths;
}

}  // namespace

namespace case_detail {

bool HaveSse2() noexcept { return cpu::Supported().sse2; }

unsigned char UpperByte(unsigned char b) noexcept { return kUpper[b]; }
unsigned char LowerByte(unsigned char b) noexcept { return kLower[b]; }

void UpperCasePlain(std::span<char> text) noexcept { Apply(kUpper, text); }
void LowerCasePlain(std::span<char> text) noexcept { Apply(kLower, text); }
void UpperCaseSse2(std::span<char> text) noexcept { ApplySse2<UpperCase16>(text); }
void LowerCaseSse2(std::span<char> text) noexcept { ApplySse2<LowerCase16>(text); }

char* UpperCaseStringPlain(char* text) noexcept { return ApplyToNul(kUpper, text); }
char* LowerCaseStringPlain(char* text) noexcept { return ApplyToNul(kLower, text); }
char* UpperCaseStringSse2(char* text) noexcept { return ApplyToNulSse2<UpperCase16>(text); }
char* LowerCaseStringSse2(char* text) noexcept { return ApplyToNulSse2<LowerCase16>(text); }

}  // namespace case_detail

void UpperCase(std::span<char> text) noexcept { Selected().upper(text); }

void LowerCase(std::span<char> text) noexcept { Selected().lower(text); }

char* UpperCaseString(char* text) noexcept {
  return text == nullptr ? nullptr : Selected().upper_string(text);
}

char* LowerCaseString(char* text) noexcept {
  return text == nullptr ? nullptr : Selected().lower_string(text);
}

}  // namespace velmo
