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

// A plain decimal of at most this many digits (no blank, sign or prefix) is
// below 10^9, so it is in range whatever its digits are.
constexpr std::size_t kShortDecimalDigits = 9;
static_assert(999999999u <= kMaxDecimal);

constexpr bool IsDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Reads 1..kShortDecimalDigits decimal digits and nothing else into `value`;
// false for any other text. Where it answers, ParseIntOrZero's full rule gives
// the same number: no blank, sign or prefix ("0x" needs an x), leading zeros
// add nothing, and the value is in range.
inline bool ReadShortDecimal(const char* s, std::size_t n, std::int32_t& value) noexcept {
  if (n == 0 || n > kShortDecimalDigits) {
    return false;
  }
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) - '0';
    if (d > 9) {
      return false;
    }
    v = v * 10 + d;
  }
  value = static_cast<std::int32_t>(v);
  return true;
}

// Whether `key` lies in the item read as a number, or, when it holds a dash,
// as the range from the number before its first dash to the one after it.
bool KeyInItem(std::string_view s, std::int32_t key) noexcept {
  // One pass for the common item, digits with at most one dash among them.
  const char* b = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n && IsDecimalDigit(b[i])) ++i;
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  if (i == n) {
    if (ReadShortDecimal(b, n, lo)) return lo == key;
  } else if (b[i] == '-' && ReadShortDecimal(b, i, lo) &&
             ReadShortDecimal(b + i + 1, n - i - 1, hi)) {
    return lo <= key && key <= hi;
  }
  // Anything else by the full rule.
  const std::size_t dash = s.find('-');
  if (dash == std::string_view::npos) {
    return ParseIntOrZero(s) == key;
  }
  lo = ParseIntOrZero(s.substr(0, dash));
  hi = ParseIntOrZero(s.substr(dash + 1));
  return lo <= key && key <= hi;
}

}  // namespace

std::int32_t ParseIntOrZero(std::string_view text) noexcept {
  std::int32_t value = 0;
  if (ReadShortDecimal(text.data(), text.size(), value)) {
    return value;
  }
  return lists_detail::ParseIntOrZeroFull(text);
}

std::int32_t lists_detail::ParseIntOrZeroFull(std::string_view text) noexcept {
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
    if (item.doubled_quotes) {
      if (ItemEquals(item, needle)) return 1;
      continue;
    }
    // Items of a list often share their first bytes ("item0001", "item0002"):
    // the last byte tells most of them apart before the whole compare.
    const std::string_view raw = item.raw;
    if (raw.size() == needle.size() &&
        (raw.empty() || (raw.back() == needle.back() && raw == needle))) {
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
    if (KeyInItem(item.raw, key)) return 1;
  }
  return 0;
}

}  // namespace velmo
