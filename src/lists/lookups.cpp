#include "lists/lookups.h"

#include "lists/kernels.h"
#include "lists/split.h"
#include "platform/cpu.h"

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

}  // namespace

bool lists_detail::KeyInItem(std::string_view s, std::int32_t key) noexcept {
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

// GetCommaText's answer for its item: the item's bytes where they stand in the
// list; only an item with doubled quotes needs bytes of its own, in `storage`.
std::string_view lists_detail::ItemText(const RawCommaItem& item, std::string& storage) {
  if (!item.doubled_quotes) {
    return item.raw;
  }
  storage.assign(UnquotedSize(item), '\0');
  CopyItem(item, storage.data());
  return storage;
}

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

// ---- GetCommaText ------------------------------------------------------------
//
// The items before the wanted one are only counted. GetCommaText looks for the
// first byte of the wanted item, its start, and has the cursor cut the item
// from there: a cursor started at an item's start gives that item first and
// then the ones after it, exactly as the cursor over the whole list does. (A
// fresh cursor treats only a comma before its first item and an empty text
// differently; at a start neither arises: its byte is not a blank, and a comma
// there is an empty item for both.)
//
// Where the items start, and how the kernels count them 32 bytes at a time,
// quoted items included: lists/list_blocks.h. Where a count stops (at a quote
// inside an unquoted item, which the masks cannot place), and on the plain
// path everywhere, the cursor steps from one start to the next.

bool lists_detail::HavePopcnt() noexcept { return cpu::Supported().popcnt; }

std::string_view GetCommaText(std::string_view list, std::int32_t index, std::string& storage) {
  return lists_detail::GetCommaTextOn(lists_detail::SelectedPath(), list, index, storage);
}

namespace {

using CountKernel = int (*)(const char*, std::size_t, std::size_t&, std::int32_t&,
                            std::int32_t) noexcept;

// The count of starts for a path, or none for the plain path.
CountKernel CountFor(lists_detail::ListPath path) noexcept {
  using lists_detail::ListPath;
  const bool popcnt = lists_detail::HavePopcnt();
  switch (path) {
    case ListPath::kPlain:
      return nullptr;
    case ListPath::kSse2:
      return popcnt ? kernels::CountStartsSse2Popcnt : kernels::CountStartsSse2;
    case ListPath::kAvx2:
      return popcnt ? kernels::CountStartsAvx2 : kernels::CountStartsSse2;
  }
  return nullptr;
}

}  // namespace

std::string_view lists_detail::GetCommaTextOn(ListPath path, std::string_view list,
                                              std::int32_t index, std::string& storage) {
  if (index < 0) {
    return {};
  }
  using split_detail::IsBlank;
  const char* s = list.data();
  const std::size_t n = list.size();
  const bool wide = path != ListPath::kPlain;
  // The first item starts at the first byte that is not a blank.
  std::size_t start = 0;
  while (start < n && IsBlank(s[start])) ++start;
  if (start >= n) return {};  // no items
  std::int32_t item = 0;
  RawCommaItem raw;
  const CountKernel count = CountFor(path);
  while (item < index) {
    if (count != nullptr) {
      const int counted = count(s, n, start, item, index);
      if (counted == kernels::kCountFound) break;
      if (counted == kernels::kCountNoItem) return {};
    }
    // One item by the cursor, then the separator and blanks up to the next
    // start: the cursor's steps 1 and 2 with its `first_` flag clear.
    CommaListCursor one(list.substr(start), wide);
    one.Next(raw);  // true: a start is not a blank
    std::size_t p = start + one.Offset();
    if (p >= n) return {};  // no item after it
    if (s[p] == split_detail::kComma) ++p;
    while (p < n && IsBlank(s[p])) ++p;
    if (p >= n) return {};  // the empty last item
    start = p;
    ++item;
  }
  CommaListCursor rest(list.substr(start), wide);
  rest.Next(raw);  // true: a start is not a blank
  return ItemText(raw, storage);
}

// ---- IsInclude ---------------------------------------------------------------
//
// IsInclude reads short lists with the walk below, the plain path, and hands
// longer ones to the byte search, 32 or 16 bytes at a time: one template,
// lists/include_search.h, built once for AVX2 (lists/kernels_avx2.cpp) and
// once for SSE2 (lists/kernels_sse2.cpp). That file says why the search gives
// the walk's answer, which needles and lists it hands back to the walk, why
// its loads stay within the list, and why it stays linear. IsIncludeSse2 and
// IsIncludeAvx2 (lists/lookups.h) call it and take the walk where it hands a
// list back.

namespace lists_detail {

std::int32_t IsIncludeWalk(std::string_view needle, std::string_view list, bool wide) noexcept {
  CommaListCursor cursor(list, wide);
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

bool HaveAvx2() noexcept { return cpu::Supported().avx2; }

}  // namespace lists_detail

std::int32_t IsInclude(std::string_view needle, std::string_view list) noexcept {
  if (list.size() >= lists_detail::kIncludeSearchMin) {
    if (lists_detail::HaveAvx2()) return lists_detail::IsIncludeAvx2(needle, list);
    if (split_detail::HaveSse2()) return lists_detail::IsIncludeSse2(needle, list);
  }
  return lists_detail::IsIncludeWalk(needle, list, true);
}

namespace {

// Reads the 1..kShortDecimalDigits decimal digits at s[p..n) into `value` and
// returns the position after them; returns p itself when no digit stands at
// p, or when more digits follow than that (the full rule reads those).
inline std::size_t ReadDigitsAt(const char* s, std::size_t p, std::size_t n,
                                std::uint32_t& value) noexcept {
  std::uint32_t v = 0;
  std::size_t q = p;
  for (; q < n; ++q) {
    const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(s[q])) - '0';
    if (d > 9) break;
    if (q - p == kShortDecimalDigits) return p;
    v = v * 10 + d;  // below 10^9: no overflow
  }
  value = v;
  return q;
}

}  // namespace

bool lists_detail::IsNumberListSingle(std::string_view list) noexcept {
  return list.find_first_of(",-") == std::string_view::npos;
}

namespace {

// Reads the item that starts at p (a byte other than a blank stands there)
// and tells whether it holds `key`; returns the position after it. The common
// items are read where they stand: an unquoted item of 1..9 decimal digits,
// or of 1..9 digits, a dash and 1..9 digits, ended by a comma, a blank or the
// end of the text. The full rule reads such an item the same way (no sign,
// prefix or blank, leading zeros add nothing, below 10^9 so in range), so it
// is compared at once, without cutting it first. Any other item is cut by the
// cursor itself, started where the item starts (`wide`: with its 16-byte
// scan), and read by KeyInItem, as the walk that cuts every item would read
// it; the position after it then includes the blanks after it.
inline std::size_t KeyInItemAt(std::string_view list, std::size_t p, std::int32_t key, bool wide,
                               bool& match) noexcept {
  using split_detail::kEndsItem;
  const char* const s = list.data();
  const std::size_t n = list.size();
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  const std::size_t q = ReadDigitsAt(s, p, n, lo);
  if (q != p) {
    if (q == n || kEndsItem(s[q])) {
      match = static_cast<std::int32_t>(lo) == key;
      return q;
    }
    if (s[q] == '-') {
      const std::size_t r = ReadDigitsAt(s, q + 1, n, hi);
      if (r != q + 1 && (r == n || kEndsItem(s[r]))) {
        match = static_cast<std::int32_t>(lo) <= key && key <= static_cast<std::int32_t>(hi);
        return r;
      }
    }
  }
  // Read as the first item of the rest of the text: a comma here is then
  // an empty item, not a separator, as it is for the cursor here.
  CommaListCursor rest(list.substr(p), wide);
  RawCommaItem item;
  rest.Next(item);  // true: a byte other than a blank stands at p
  match = lists_detail::KeyInItem(item.raw, key);
  return p + rest.Offset();
}

using NumberKernel = int (*)(const char*, std::size_t, std::size_t&, const char*,
                             std::size_t) noexcept;

}  // namespace

std::int32_t IsKeyGenInStr(std::string_view list, std::int32_t key) noexcept {
  return lists_detail::IsKeyGenInStrOn(lists_detail::SelectedPath(), list, key);
}

std::int32_t lists_detail::IsKeyGenInStrOn(ListPath path, std::string_view list,
                                           std::int32_t key) noexcept {
  if (IsNumberListSingle(list)) {
    return ParseIntOrZero(list) == key ? 1 : 0;
  }
  using split_detail::IsBlank;
  const char* const s = list.data();
  const std::size_t n = list.size();
  const bool wide = path != ListPath::kPlain;
  const NumberKernel search = path == ListPath::kAvx2   ? kernels::NumberSearchAvx2
                              : path == ListPath::kSse2 ? kernels::NumberSearchSse2
                                                        : nullptr;
  if (search != nullptr && key > 0) {
    // The byte masks read the plain items (lists/number_blocks.h); each item
    // they leave is read here, and the search goes on after it. Empty items
    // read as 0, which is not the key.
    char digits[10];
    std::size_t len = 0;
    for (auto v = static_cast<std::uint32_t>(key); v != 0; v /= 10) digits[len++] = static_cast<char>('0' + v % 10);
    for (std::size_t i = 0; i < len / 2; ++i) {
      const char t = digits[i];
      digits[i] = digits[len - 1 - i];
      digits[len - 1 - i] = t;
    }
    std::size_t p = 0;
    for (;;) {
      const int found = search(s, n, p, digits, len);
      if (found == kernels::kNumbersFound) return 1;
      if (found == kernels::kNumbersNone) return 0;
      bool match = false;
      p = KeyInItemAt(list, p, key, wide, match);
      if (match) return 1;
    }
  }
  // Item by item: the cursor's steps between items (one comma after an item
  // is its separator, blanks around items are skipped, and a comma where an
  // item starts is an empty item, read as 0), each item read by KeyInItemAt.
  std::size_t p = 0;
  bool first = true;
  while (p < n) {
    if (!first && s[p] == ',') ++p;
    while (p < n && IsBlank(s[p])) ++p;
    if (p >= n) {
      // The text ends after a separator: an empty last item, read as 0.
      return !first && key == 0 ? 1 : 0;
    }
    bool match = false;
    p = KeyInItemAt(list, p, key, wide, match);
    if (match) return 1;
    while (p < n && IsBlank(s[p])) ++p;
    first = false;
  }
  return 0;
}

// ---- The paths by name --------------------------------------------------------

bool lists_detail::PathAvailable(ListPath path) noexcept {
  switch (path) {
    case ListPath::kPlain:
      return true;
    case ListPath::kSse2:
      return split_detail::HaveSse2();
    case ListPath::kAvx2:
      return HaveAvx2();
  }
  return false;
}

lists_detail::ListPath lists_detail::SelectedPath() noexcept {
  if (HaveAvx2()) return ListPath::kAvx2;
  if (split_detail::HaveSse2()) return ListPath::kSse2;
  return ListPath::kPlain;
}

std::int32_t lists_detail::IsIncludeOn(ListPath path, std::string_view needle,
                                       std::string_view list) noexcept {
  if (path == ListPath::kPlain || list.size() < kIncludeSearchMin) {
    return IsIncludeWalk(needle, list, path != ListPath::kPlain);
  }
  return path == ListPath::kAvx2 ? IsIncludeAvx2(needle, list) : IsIncludeSse2(needle, list);
}

}  // namespace velmo
