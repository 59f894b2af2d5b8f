// The comma-list lookups GetCommaText, IsInclude and IsKeyGenInStr against
// the whole split of the same list (SplitCommaList) and a number reader
// written out again from the documented rule. Input: index and key (4 bytes
// each), a selector byte, the needle, then the list (NUL-separated).
#include "udf/velmo_udf.h"
#include "fuzz_support.h"
#include "list_split.h"
#include "list_walks.h"
#include "lists/lookups.h"
#include "lists/split.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A number as the list functions read it: up to 255 bytes of optional spaces
// and tabs, a sign, a base prefix ($ x X 0x 0X hex, % binary, & octal) and at
// least one digit of that base, nothing after; decimal within int32, the other
// bases within 32 bits as a two's-complement pattern. Anything else is 0.
std::int32_t ReadNumber(std::string_view t) {
  if (t.size() > 255) return 0;
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  unsigned base = 10;
  const std::string_view rest = t.substr(i);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16, i += 2;
  } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
    base = 16, i += 1;
  } else if (rest.starts_with("%")) {
    base = 2, i += 1;
  } else if (rest.starts_with("&")) {
    base = 8, i += 1;
  }
  if (i >= t.size()) return 0;
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    unsigned d = 99;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    if (d >= base) return 0;
    v = v * base + d;
    if (v > (1ull << 33)) v = 1ull << 33;  // already past every limit
  }
  const std::uint64_t limit = base != 10 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  if (v > limit) return 0;
  std::uint32_t bits = static_cast<std::uint32_t>(v);
  if (negative) bits = ~bits + 1u;
  return static_cast<std::int32_t>(bits);
}

bool KeyInList(std::string_view list, const std::vector<velmo::CommaItem>& items, std::int32_t key) {
  if (list.find_first_of(",-") == std::string_view::npos) return ReadNumber(list) == key;
  for (const auto& item : items) {
    const std::string_view s = item.text();
    const std::size_t dash = s.find('-');
    if (dash == std::string_view::npos) {
      if (ReadNumber(s) == key) return true;
    } else if (ReadNumber(s.substr(0, dash)) <= key && key <= ReadNumber(s.substr(dash + 1))) {
      return true;
    }
  }
  return false;
}

void CheckItem(const std::string& list, const std::vector<velmo::CommaItem>& items, std::int32_t index) {
  const bool in_range = index >= 0 && static_cast<std::size_t>(index) < items.size();
  const std::string_view expected = in_range ? items[static_cast<std::size_t>(index)].text() : std::string_view{};
  bool is_null = false;
  const int before = fuzz::Allocated().calls;
  const std::string got = fuzz::TakeResult(GetCommaText(list.c_str(), &index), before, is_null);
  FUZZ_CHECK(is_null == expected.empty(), "GetCommaText is null exactly for a missing or empty item");
  FUZZ_CHECK(got == expected, "GetCommaText of i is item i of the split");
  // The other ways to the same item by name: each path (the plain one steps
  // the cursor from item to item, the others count starts on byte masks),
  // and the earlier walk with one cursor.
  namespace d = velmo::lists_detail;
  for (const d::ListPath path : {d::ListPath::kPlain, d::ListPath::kSse2, d::ListPath::kAvx2}) {
    if (!d::PathAvailable(path)) continue;
    std::string storage;
    const std::string_view by = d::GetCommaTextOn(path, list, index, storage);
    FUZZ_CHECK(by == expected, "every path finds the same item");
  }
  std::string walk_storage;
  const std::string_view walk = velmo::reference::GetCommaTextWalk(list, index, walk_storage);
  FUZZ_CHECK(walk == expected, "the earlier walk finds the same item");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int32_t index = in.Int32();
  std::int32_t key = in.Int32();
  const std::uint8_t select = in.Byte();
  std::string needle = in.CString();
  const std::string list = in.CString();
  const auto items = velmo::SplitCommaList(list);

  // The cursor with its 16-byte scan of unquoted items turned off walks to
  // the same items.
  {
    velmo::CommaListCursor plain(list, false);
    velmo::RawCommaItem raw;
    std::size_t count = 0;
    while (plain.Next(raw)) {
      FUZZ_CHECK(count < items.size() && velmo::ItemEquals(raw, items[count].text()),
                 "the byte walk and the 16-byte scan cut the same items");
      ++count;
    }
    FUZZ_CHECK(count == items.size(), "the byte walk and the 16-byte scan find as many items");
  }

  // GetCommaText: every item (the first 64), both sides of the range, and
  // the fuzzed index.
  for (std::int32_t i = -1; i <= static_cast<std::int32_t>(items.size()) && i <= 64; ++i) {
    CheckItem(list, items, i);
  }
  CheckItem(list, items, index);

  // IsInclude: 1 exactly when some item equals the needle; half the time the
  // needle is one of the items, so that matches are common.
  if ((select & 1) != 0 && !items.empty()) needle = std::string(items[select % items.size()].text());
  bool found = false;
  for (const auto& item : items) found = found || item.text() == needle;
  FUZZ_CHECK(IsInclude(needle.c_str(), list.c_str()) == (found ? 1 : 0), "IsInclude is some item == needle");
  // Each way to the answer by name: the plain item walk, the SSE2 and the
  // AVX2 byte search (where the processor has them), and each path.
  {
    namespace d = velmo::lists_detail;
    const std::int32_t expected = found ? 1 : 0;
    for (const d::ListPath path : {d::ListPath::kPlain, d::ListPath::kSse2, d::ListPath::kAvx2}) {
      if (!d::PathAvailable(path)) continue;
      FUZZ_CHECK(d::IsIncludeOn(path, needle, list) == expected, "every path of IsInclude finds the same");
    }
    FUZZ_CHECK(d::IsIncludeWalk(needle, list, false) == expected, "the plain walk finds the same");
    if (velmo::split_detail::HaveSse2()) {
      FUZZ_CHECK(d::IsIncludeSse2(needle, list) == expected, "the SSE2 search finds the same");
    }
    if (d::HaveAvx2()) {
      FUZZ_CHECK(d::IsIncludeAvx2(needle, list) == expected, "the AVX2 search finds the same");
    }
  }

  // IsKeyGenInStr: the key tested against each item, half the time a key
  // read from one of the items (or the bounds of its range, +-1).
  if ((select & 2) != 0 && !items.empty()) {
    const std::string_view s = items[(select >> 2) % items.size()].text();
    const std::size_t dash = s.find('-');
    key = ReadNumber(dash == std::string_view::npos ? s : ((select & 4) ? s.substr(dash + 1) : s.substr(0, dash)));
    key = static_cast<std::int32_t>(static_cast<std::uint32_t>(key) + static_cast<std::uint32_t>((select >> 5) % 3) - 1u);
  }
  const bool key_in = KeyInList(list, items, key);
  FUZZ_CHECK(IsKeyGenInStr(list.c_str(), &key) == (key_in ? 1 : 0),
             "IsKeyGenInStr tests the key against every item");
  // Each path by name: the plain item walk, and the SSE2 and AVX2 searches
  // on byte masks (where the processor has them).
  {
    namespace d = velmo::lists_detail;
    for (const d::ListPath path : {d::ListPath::kPlain, d::ListPath::kSse2, d::ListPath::kAvx2}) {
      if (!d::PathAvailable(path)) continue;
      FUZZ_CHECK(d::IsKeyGenInStrOn(path, list, key) == (key_in ? 1 : 0),
                 "every path of IsKeyGenInStr finds the same");
    }
  }

  // Null pointers.
  FUZZ_CHECK(GetCommaText(nullptr, &index) == nullptr, "a null list has no items");
  FUZZ_CHECK(GetCommaText(list.c_str(), nullptr) == nullptr, "a null index gives null");
  FUZZ_CHECK(IsInclude(nullptr, list.c_str()) == 0 && IsInclude(needle.c_str(), nullptr) == 0,
             "IsInclude with a null argument is 0");
  FUZZ_CHECK(IsKeyGenInStr(nullptr, &key) == (key == 0 ? 1 : 0), "a null number list reads as 0");
  FUZZ_CHECK(IsKeyGenInStr(list.c_str(), nullptr) == 0, "a null key gives 0");
  return 0;
}
