#include "text/case.h"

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

void Apply(const ByteTable& table, std::span<char> text) noexcept {
  for (char& c : text) {
    c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  }
}

}  // namespace

void UpperCase(std::span<char> text) noexcept { Apply(kUpper, text); }

void LowerCase(std::span<char> text) noexcept { Apply(kLower, text); }

}  // namespace velmo
