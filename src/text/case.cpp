#include "text/case.h"

#include "platform/cpu.h"
#include "text/case_ranges.h"
#include "text/kernels.h"

#include <array>
#include <cstddef>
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

// ---- The maps as range tests -------------------------------------------------
//
// The SSE2 kernel (text/kernels_sse2.cpp) computes the maps as range tests on
// 16 bytes at a time, from the constants of text/case_ranges.h (which says how
// the tests pick the letters). The same steps one byte at a time: the
// compile-time proof that they give the tables (the vector code is checked
// against the tables on every byte value by the unit tests).
constexpr bool InRange(unsigned b, unsigned first, unsigned last) { return b - first <= last - first; }
constexpr bool RangesGiveTheTables() {
  using U = kernels::UpperRanges;
  using L = kernels::LowerRanges;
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

// ---- SSE2 path ----------------------------------------------------------------
//
// The kernels in text/kernels_sse2.cpp, compiled for SSE2; nothing calls them
// unless the processor reported SSE2 (see HaveSse2). They take the map's table
// for the bytes they convert one at a time.

struct CaseMap {
  const ByteTable& table;
  void (*sse2)(char*, std::size_t, const unsigned char*) noexcept;
  char* (*sse2_to_nul)(char*, const unsigned char*) noexcept;
};

constexpr CaseMap kUpperCase{kUpper, kernels::UpperCaseSse2, kernels::UpperCaseToNulSse2};
constexpr CaseMap kLowerCase{kLower, kernels::LowerCaseSse2, kernels::LowerCaseToNulSse2};

void ApplySse2(const CaseMap& map, std::span<char> text) noexcept {
  map.sse2(text.data(), text.size(), map.table.data());
}

char* ApplyToNulSse2(const CaseMap& map, char* text) noexcept {
  return map.sse2_to_nul(text, map.table.data());
}

// ---- Selection ---------------------------------------------------------------

// Chosen at the first call; the static's initialisation is thread-safe, and
// afterwards it is only read.
bool UseSse2() noexcept {
  static const bool sse2 = case_detail::HaveSse2();
  return sse2;
}

void Convert(const CaseMap& map, std::span<char> text) noexcept {
  if (UseSse2()) {
    ApplySse2(map, text);
  } else {
    Apply(map.table, text);
  }
}

char* ConvertString(const CaseMap& map, char* text) noexcept {
  if (text == nullptr) return nullptr;
  return UseSse2() ? ApplyToNulSse2(map, text) : ApplyToNul(map.table, text);
}

}  // namespace

namespace case_detail {

bool HaveSse2() noexcept { return cpu::Supported().sse2; }

unsigned char UpperByte(unsigned char b) noexcept { return kUpper[b]; }
unsigned char LowerByte(unsigned char b) noexcept { return kLower[b]; }

void UpperCasePlain(std::span<char> text) noexcept { Apply(kUpper, text); }
void LowerCasePlain(std::span<char> text) noexcept { Apply(kLower, text); }
void UpperCaseSse2(std::span<char> text) noexcept { ApplySse2(kUpperCase, text); }
void LowerCaseSse2(std::span<char> text) noexcept { ApplySse2(kLowerCase, text); }

char* UpperCaseStringPlain(char* text) noexcept { return ApplyToNul(kUpper, text); }
char* LowerCaseStringPlain(char* text) noexcept { return ApplyToNul(kLower, text); }
char* UpperCaseStringSse2(char* text) noexcept { return ApplyToNulSse2(kUpperCase, text); }
char* LowerCaseStringSse2(char* text) noexcept { return ApplyToNulSse2(kLowerCase, text); }

}  // namespace case_detail

void UpperCase(std::span<char> text) noexcept { Convert(kUpperCase, text); }

void LowerCase(std::span<char> text) noexcept { Convert(kLowerCase, text); }

char* UpperCaseString(char* text) noexcept { return ConvertString(kUpperCase, text); }

char* LowerCaseString(char* text) noexcept { return ConvertString(kLowerCase, text); }

}  // namespace velmo
