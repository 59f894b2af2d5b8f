#include "numeric/bits.h"

#include <array>
#include <cstddef>

namespace velmo {

namespace {

// Shift counts come from SQL as any 32-bit value; only the low five bits count.
constexpr unsigned ShiftCount(std::uint32_t n) noexcept { return n & 31u; }

struct AttributeKeyword {
  std::string_view keyword;
  int bit_position;
};

// The tariff-attribute keywords and their bit positions, in table order.
// Positions 0..26 follow the order of the rows; 32 and 64 are the two extended ones.
constexpr std::array<AttributeKeyword, 29> kAttributeKeywords{{
    {"USECASH", 0},           {"USEPIN", 1},        {"RESOURCES", 2},
    {"USERPASSWORD", 3},      {"GRAPHS", 4},        {"DISTANCETYPE", 5},
    {"PAYSERVICES", 6},       {"FIXEDCOSTPARAMS", 7}, {"KOEFFICIENTPARAMS", 8},
    {"EXTRAVOLUMEPARAMS", 9}, {"USECOUPON", 10},    {"USEACCOUNT", 11},
    {"USEHOTEL", 12},         {"USECREDIT", 13},    {"GAMES", 14},
    {"AUTOCALL", 15},         {"ZAKCALL", 16},      {"MINVOLUME", 17},
    {"MAXVOLUME", 18},        {"FREEVOLUME", 19},   {"ROUNDVOLUME", 20},
    {"INPUTZONE", 21},        {"TAXACCOUNT", 22},   {"TAXBOX", 23},
    {"TARIFPOLITICS", 24},    {"CURRENCY", 25},     {"SPLITGRAPH", 26},
    {"PROVIDERID", 32},       {"KCID", 64},
}};

constexpr bool KeywordTableIsWellFormed() {
  for (std::size_t i = 0; i < kAttributeKeywords.size(); ++i) {
    const auto& [keyword, position] = kAttributeKeywords[i];
    if (keyword.empty()) return false;
    for (char c : keyword) {
      if (c < 'A' || c > 'Z') return false;  // upper-case ASCII only
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (kAttributeKeywords[j].keyword == keyword) return false;  // distinct
    }
    const int expected = i < 27 ? static_cast<int>(i) : (i == 27 ? 32 : 64);
    if (position != expected) return false;
  }
  return true;
}
static_assert(KeywordTableIsWellFormed(),
              "keywords must be distinct upper-case words at positions 0..26, 32, 64");

}  // namespace

std::int32_t BinAnd(std::int32_t value, std::int32_t n) noexcept {
  const std::uint32_t mask = 1u << ShiftCount(static_cast<std::uint32_t>(n));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) & mask);
}

std::int32_t BinOr(std::int32_t a, std::int32_t b) noexcept { return a | b; }

std::int32_t GetBits(std::int32_t value, std::int32_t high, std::int32_t low) noexcept {
  // The count arithmetic wraps at 32 bits, then keeps the low five bits.
  const std::uint32_t h = static_cast<std::uint32_t>(high);
  const std::uint32_t l = static_cast<std::uint32_t>(low);
  const unsigned up = ShiftCount(31u - h);
  const unsigned down = ShiftCount(31u - h + l);
  const std::uint32_t field = (static_cast<std::uint32_t>(value) << up) >> down;
  return static_cast<std::int32_t>(field);
}

std::int32_t BinBit(std::string_view keyword) noexcept {
  for (const auto& [name, position] : kAttributeKeywords) {
    if (name == keyword) {
      return position == 64 ? 2 : 1;
    }
  }
  return 0;
}

}  // namespace velmo
