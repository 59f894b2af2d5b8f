#include "lists/lookups.h"

#include "host/export.h"
#include "host/ib_string.h"
#include "lists/split.h"

#include <cstddef>
#include <string>

namespace velmo {

namespace {

constexpr std::size_t kMaxNumberText = 255;
constexpr std::uint64_t kMaxDecimal = 2147483647u;
constexpr std::uint64_t kMaxDecimalNegative = 2147483648u;
constexpr std::uint64_t kMaxPattern = 4294967295u;
static_assert(kMaxDecimal == static_cast<std::uint64_t>(INT32_MAX));
static_assert(kMaxDecimalNegative == kMaxDecimal + 1);
static_assert(kMaxPattern == static_cast<std::uint64_t>(UINT32_MAX));

// The value of a digit byte in base 16 (0..15), or 16 for any other byte.
constexpr unsigned DigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}
static_assert(DigitValue('0') == 0 && DigitValue('9') == 9 && DigitValue('a') == 10 &&
              DigitValue('F') == 15 && DigitValue('g') == 16 && DigitValue(' ') == 16);

}  // namespace

std::int32_t ParseIntOrZero(std::string_view text) noexcept {
  if (text.size() > kMaxNumberText) {
    return 0;
  }
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < n && (text[p] == '-' || text[p] == '+')) {
    negative = text[p] == '-';
    ++p;
  }
  unsigned base = 10;
  const std::string_view rest = text.substr(p);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    p += 2;
  } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    base = 16;
    ++p;
  } else if (!rest.empty() && rest[0] == '%') {
    base = 2;
    ++p;
  } else if (!rest.empty() && rest[0] == '&') {
    base = 8;
    ++p;
  }
  // Leading zeros add nothing to the value; the last byte always stays to be
  // read as a digit.
  while (p + 1 < n && text[p] == '0') ++p;
  if (p >= n) {
    return 0;  // no digit
  }
  const std::uint64_t limit =
      base != 10 ? kMaxPattern : (negative ? kMaxDecimalNegative : kMaxDecimal);
  std::uint64_t magnitude = 0;  // stays <= limit * 16 + 15 < 2^37: no overflow
  for (; p < n; ++p) {
    const unsigned d = DigitValue(text[p]);
    if (d >= base) {
      return 0;
    }
    magnitude = magnitude * base + d;
    if (magnitude > limit) {
      return 0;
    }
  }
  // Unsigned arithmetic wraps modulo 2^32; the conversion to int32 is the two's
  // complement reading of the pattern.
  auto bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

char* GetCommaText(std::string_view list, std::int32_t index) noexcept {
  if (index < 0) {
    return nullptr;
  }
  return NoThrow(static_cast<char*>(nullptr), [&]() -> char* {
    CommaListCursor cursor(list);
    RawCommaItem item;
    for (std::int32_t i = 0;; ++i) {
      if (!cursor.Next(item)) {
        return nullptr;  // fewer items than index + 1
      }
      if (i == index) break;
    }
    if (!item.doubled_quotes) {
      return StringToIBStr(item.raw);  // empty item: null, nothing allocated
    }
    // Only an item with doubled quotes needs bytes of its own.
    std::string own(UnquotedSize(item), '\0');
    CopyItem(item, own.data());
    return StringToIBStr(own);
  });
}

std::int32_t IsInclude(std::string_view needle, std::string_view list) noexcept {
  CommaListCursor cursor(list);
  RawCommaItem item;
  while (cursor.Next(item)) {
    if (ItemEquals(item, needle)) {
      return 1;
    }
  }
  return 0;
}

std::int32_t IsKeyGenInStr(std::string_view list, std::int32_t key) noexcept {
  if (list.find_first_of(",-") == std::string_view::npos) {
    return ParseIntOrZero(list) == key ? 1 : 0;
  }
  // Numbers are read from the item's bytes as they stand in the text. For an
  // item with doubled quotes this reads the same: the quotes come in pairs
  // that never straddle a dash, and a piece that holds a quote, either one or
  // two, is not a number.
  CommaListCursor cursor(list);
  RawCommaItem item;
  while (cursor.Next(item)) {
    const std::string_view s = item.raw;
    const std::size_t dash = s.find('-');
    if (dash == std::string_view::npos) {
      if (ParseIntOrZero(s) == key) return 1;
    } else {
      const std::int32_t lo = ParseIntOrZero(s.substr(0, dash));
      const std::int32_t hi = ParseIntOrZero(s.substr(dash + 1));
      if (lo <= key && key <= hi) return 1;
    }
  }
  return 0;
}

}  // namespace velmo
