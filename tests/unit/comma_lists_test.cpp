#include "counting_new.h"
#include "fake_ib_util.h"
#include "list_split.h"
#include "list_walks.h"
#include "lists/lookups.h"
#include "lists/split.h"
#include "udf/velmo_udf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Items = std::vector<std::string>;

Items Split(std::string_view text) {
  Items out;
  for (const auto& item : velmo::SplitCommaList(text)) out.emplace_back(item.text());
  return out;
}

// A GetCommaText-like body's answer as SQL sees it: none for an empty item,
// else the item read as the server reads the C string it is handed, up to a
// NUL (which the server never passes but the random bytes below hold).
template <class F>
std::optional<std::string> ResultOf(F body, std::string_view list, std::int32_t index) {
  std::string storage;
  const std::string_view item = body(list, index, storage);
  if (item.empty()) return std::nullopt;
  return std::string(item.substr(0, item.find('\0')));
}

std::optional<std::string> ItemAt(std::string_view list, std::int32_t index) {
  return ResultOf(velmo::GetCommaText, list, index);
}

// The entry point's result for a list without NUL bytes, freed as the server
// frees it.
std::optional<std::string> EntryItemAt(const std::string& list, std::int32_t index) {
  char* p = ::GetCommaText(list.c_str(), &index);
  if (p == nullptr) return std::nullopt;
  std::string s(p);
  fake_ib_util::Free(p);
  return s;
}

// ---- Splitting ------------------------------------------------------------

TEST(SplitCommaList, CutsByTheOneRule) {
  struct Case {
    std::string_view input;
    Items items;
  };
  const Case cases[] = {
      {"1,3,5", {"1", "3", "5"}},
      {" 1 , 3 ,5 ", {"1", "3", "5"}},
      {"1 3", {"1", "3"}},
      {"1,,3", {"1", "", "3"}},
      {"1,3,", {"1", "3", ""}},
      {"1,3, ", {"1", "3", ""}},
      {"1,3 ", {"1", "3"}},
      {",1", {"", "1"}},
      {",", {"", ""}},
      {" , , ", {"", "", ""}},
      {"", {}},
      {"   ", {}},
      {"5,5", {"5", "5"}},
      {"\"1, 2\",3", {"1, 2", "3"}},
      {"\" 7 \"", {" 7 "}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"\"\"", {""}},
      {"\"abc", {"abc"}},
      {"a\"b\"c,d", {"a\"b\"c", "d"}},
      {"\"a\"b", {"a", "b"}},
      // Every byte 0x01..0x20 is a blank; 0x21 and bytes 0x80..0xFF are not.
      {"1\t2\r\n3\x01"
       "4",
       {"1", "2", "3", "4"}},
      {"\xC0\xFF,!", {"\xC0\xFF", "!"}},
      // n commas alone give n + 1 empty items; a comma after blanks is the same gap.
      {",,,", {"", "", "", ""}},
      {"a ,b", {"a", "b"}},
      {"a , ,b", {"a", "", "b"}},
      // Doubled quotes at the end of an unterminated item, and right before the close.
      {"\"ab\"\"", {"ab\""}},
      {"\"ab\"\"\",c", {"ab\"", "c"}},
      {"\"\"\"\"", {"\""}},
      {"\"a\",\"\",b", {"a", "", "b"}},
      {"\"a\" ,b", {"a", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Split(c.input), c.items) << "input <" << c.input << ">";
  }
}

TEST(SplitCommaList, ItemsWithoutDoubledQuotesViewTheInput) {
  const std::string text = "a, \"b c\" ,\"d\"\"e\"";
  const auto items = velmo::SplitCommaList(text);
  ASSERT_EQ(items.size(), 3u);
  const auto inside = [&](std::string_view v) {
    return v.data() >= text.data() && v.data() + v.size() <= text.data() + text.size();
  };
  EXPECT_TRUE(inside(items[0].text()));
  EXPECT_TRUE(inside(items[1].text()));
  EXPECT_FALSE(inside(items[2].text()));  // "d""e" needs bytes of its own
  EXPECT_EQ(items[2].text(), "d\"e");
}

// The splitting steps as they read, one byte at a time, building each item as a
// string: an independent reading of the rule to check the cursor against.
Items ReferenceSplit(std::string_view s) {
  const auto blank = [](char c) { return c >= 0x01 && c <= 0x20; };
  Items out;
  std::size_t p = 0;
  bool first = true;
  while (p < s.size()) {
    if (!first && s[p] == ',') ++p;
    while (p < s.size() && blank(s[p])) ++p;
    if (p >= s.size()) {
      if (!first) out.emplace_back();
      break;
    }
    std::string item;
    if (s[p] == '"') {
      ++p;
      while (p < s.size()) {
        if (s[p] == '"' && p + 1 < s.size() && s[p + 1] == '"') {
          item += '"';
          p += 2;
        } else if (s[p] == '"') {
          ++p;
          break;
        } else {
          item += s[p++];
        }
      }
    } else {
      while (p < s.size() && s[p] != ',' && !blank(s[p])) item += s[p++];
    }
    out.push_back(item);
    while (p < s.size() && blank(s[p])) ++p;
    first = false;
  }
  return out;
}

// Lists made of the bytes that matter to the rule: commas, quotes (often
// doubled), blanks of several kinds, digits, dashes and a high byte.
std::vector<std::string> GeneratedLists() {
  std::mt19937 rng(20240611u);
  const std::string_view alphabet =
      ",,,\"\"\"  \t\r\n\x01"
      "0123-5-$x\xE9"
      "ab";
  std::vector<std::string> lists;
  for (int i = 0; i < 4000; ++i) {
    std::string s;
    const int len = static_cast<int>(rng() % 14);
    for (int j = 0; j < len; ++j) {
      const char c = alphabet[rng() % alphabet.size()];
      s += c;
      if (c == '"' && rng() % 3 == 0) s += '"';
    }
    lists.push_back(s);
  }
  return lists;
}

TEST(SplitCommaList, MatchesTheStepsOnGeneratedLists) {
  for (const auto& list : GeneratedLists()) {
    EXPECT_EQ(Split(list), ReferenceSplit(list)) << "list <" << list << ">";
  }
}

// ---- The lookups agree with splitting the whole list -----------------------

// What IN_NUMBER_LIST answers, computed from the whole split list.
// Numbers are read by ParseIntOrZero's full rule, without its shortcut.
std::int32_t KeyInItems(std::string_view list, std::int32_t key) {
  const auto parse = velmo::lists_detail::ParseIntOrZeroFull;
  if (list.find_first_of(",-") == std::string_view::npos) {
    return parse(list) == key;
  }
  for (const auto& item : Split(list)) {
    const auto dash = item.find('-');
    if (dash == std::string::npos) {
      if (parse(item) == key) return 1;
    } else {
      const std::string_view v = item;
      if (parse(v.substr(0, dash)) <= key && key <= parse(v.substr(dash + 1))) {
        return 1;
      }
    }
  }
  return 0;
}

TEST(ListLookups, AgreeWithTheWholeSplitOnGeneratedLists) {
  fake_ib_util::Reset();
  const std::vector<std::string> needles = {"", "\"", "a", "ab", "0", "1-5", " a", "a\"b", "$x"};
  for (const auto& list : GeneratedLists()) {
    const Items items = Split(list);
    const auto n = static_cast<std::int32_t>(items.size());
    for (std::int32_t i = -1; i <= n; ++i) {
      const auto got = ItemAt(list, i);
      if (i < 0 || i >= n || items[static_cast<std::size_t>(i)].empty()) {
        EXPECT_FALSE(got.has_value()) << "list <" << list << "> index " << i;
      } else {
        EXPECT_EQ(got, items[static_cast<std::size_t>(i)]) << "list <" << list << "> index " << i;
      }
    }
    std::vector<std::string> probes = needles;
    probes.insert(probes.end(), items.begin(), items.end());
    for (const auto& needle : probes) {
      const bool any = std::find(items.begin(), items.end(), needle) != items.end();
      EXPECT_EQ(velmo::IsInclude(needle, list), any ? 1 : 0)
          << "needle <" << needle << "> list <" << list << ">";
    }
    for (std::int32_t key : {-1, 0, 1, 2, 3, 5, 0x123, 0x23}) {
      EXPECT_EQ(velmo::IsKeyGenInStr(list, key), KeyInItems(list, key))
          << "list <" << list << "> key " << key;
    }
  }
}

// Longer lists, with items long enough for the 16-byte scan of unquoted items:
// runs of ordinary bytes (NUL and high bytes among them) cut by every byte
// that matters to the rule.
std::vector<std::string> GeneratedLongLists() {
  std::mt19937 rng(5150u);
  const std::string_view plain = std::string_view("abcXYZ09-$\x7F\x80\xFF\x21\0", 15);
  const std::string_view cuts = ",,, \t\x01\x20\"";
  std::vector<std::string> lists;
  for (int i = 0; i < 1500; ++i) {
    std::string s;
    const int len = static_cast<int>(rng() % 120);
    while (static_cast<int>(s.size()) < len) {
      const int run = static_cast<int>(rng() % 40);
      for (int j = 0; j < run; ++j) s += plain[rng() % plain.size()];
      s += cuts[rng() % cuts.size()];
    }
    lists.push_back(s);
  }
  return lists;
}

std::vector<std::string> CursorItems(std::string_view text, bool wide) {
  std::vector<std::string> out;
  velmo::CommaListCursor cursor(text, wide);
  velmo::RawCommaItem item;
  while (cursor.Next(item)) {
    std::string bytes(velmo::UnquotedSize(item), '\0');
    velmo::CopyItem(item, bytes.data());
    out.push_back(bytes);
  }
  return out;
}

TEST(SplitCommaList, PlainAndWideScansMatchTheStepsOnLongLists) {
  for (const auto& list : GeneratedLongLists()) {
    const Items expected = ReferenceSplit(list);
    EXPECT_EQ(CursorItems(list, false), expected) << "list <" << list << ">";
    EXPECT_EQ(CursorItems(list, true), expected) << "list <" << list << ">";
    EXPECT_EQ(Split(list), expected) << "list <" << list << ">";
  }
}

// The end of an unquoted item, found byte by byte and 16 bytes at a time:
// every byte value as the first stop at every place in a 16-byte block and
// past it, with ordinary bytes of both halves before it.
TEST(SplitCommaList, WideItemScanFindsEveryStopByte) {
  if (!velmo::split_detail::HaveSse2()) GTEST_SKIP() << "no SSE2 on this processor";
  for (int b = 0; b < 256; ++b) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string s(48, 'a');
      for (std::size_t i = 0; i < s.size(); ++i) s[i] = "a\0\x80\xFF\x7F\x21"[i % 6];
      s[at] = static_cast<char>(b);
      for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        for (std::size_t n : {s.size(), at + 1, at + 16, std::size_t{17}}) {
          if (n > s.size() || from > n) continue;
          EXPECT_EQ(velmo::split_detail::PlainItemEndSse2(s.data(), from, n),
                    velmo::split_detail::PlainItemEnd(s.data(), from, n))
              << "byte " << b << " at " << at << " from " << from << " size " << n;
        }
      }
    }
  }
  EXPECT_EQ(velmo::split_detail::PlainItemEnd("ab,", 0, 3), 2u);
  EXPECT_EQ(velmo::split_detail::PlainItemEnd("ab\x20", 0, 3), 2u);
  EXPECT_EQ(velmo::split_detail::PlainItemEnd(std::string_view("a\0b", 3).data(), 0, 3), 3u);
}

// Every path the list lookups may take on this processor, by name.
std::vector<velmo::lists_detail::ListPath> ListPaths() {
  using velmo::lists_detail::ListPath;
  std::vector<ListPath> paths;
  for (const ListPath p : {ListPath::kPlain, ListPath::kSse2, ListPath::kAvx2}) {
    if (velmo::lists_detail::PathAvailable(p)) paths.push_back(p);
  }
  return paths;
}

// Number lists for IsKeyGenInStr: digit runs of every length up to 11 (the
// shortcut reads up to 9), single and doubled dashes, signs, prefixes, blanks
// and quotes, with keys taken from around the list's own numbers.
TEST(ListLookups, NumberListsAgreeWithTheFullRule) {
  std::mt19937 rng(9091u);
  const std::string_view extra = "-- +$x\"\t,";
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    std::vector<std::int32_t> keys = {0, -1, 1, INT32_MAX, INT32_MIN};
    // Short lists, and a quarter long ones that cross the 32-byte windows of
    // the vector paths.
    const int items = static_cast<int>(rng() % 4 == 0 ? rng() % 40 : rng() % 6) + 1;
    // Mostly plain separators; now and then blanks alone, empty items, and a
    // separator before the first item or after the last.
    const std::string_view separators[] = {",", ",", ",", ", ", " ", ",,", " , ", "\t"};
    const auto separator = [&] { return separators[rng() % std::size(separators)]; };
    if (rng() % 8 == 0) s += separator();
    for (int k = 0; k < items; ++k) {
      if (k != 0) s += separator();
      for (int piece = 0; piece < (rng() % 2 ? 2 : 1); ++piece) {
        if (piece == 1) s += '-';
        if (rng() % 6 == 0) s += extra[rng() % extra.size()];
        const int len = static_cast<int>(rng() % 12);
        std::string digits;
        for (int d = 0; d < len; ++d) digits += static_cast<char>('0' + rng() % 10);
        if (rng() % 4 == 0 && !digits.empty()) digits[0] = '0';
        s += digits;
        const std::int32_t v = velmo::lists_detail::ParseIntOrZeroFull(digits);
        keys.insert(keys.end(), {v, v - (v > INT32_MIN ? 1 : 0), v + (v < INT32_MAX ? 1 : 0)});
      }
    }
    if (rng() % 8 == 0) s += separator();
    for (const std::int32_t key : keys) {
      const std::int32_t want = KeyInItems(s, key);
      EXPECT_EQ(velmo::IsKeyGenInStr(s, key), want) << "list <" << s << "> key " << key;
      for (const auto path : ListPaths()) {
        EXPECT_EQ(velmo::lists_detail::IsKeyGenInStrOn(path, s, key), want)
            << "path " << static_cast<int>(path) << ": list <" << s << "> key " << key;
      }
      EXPECT_EQ(velmo::reference::IsKeyGenInStrWalk(s, key), want)
          << "walk: list <" << s << "> key " << key;
    }
  }
}

// ---- GetCommaText ------------------------------------------------------------

TEST(GetCommaText, ReturnsTheItemAtItsPosition) {
  struct Case {
    std::string_view list;
    std::int32_t index;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"a, b ,c", 0, "a"},
      {"a, b ,c", 1, "b"},
      {"a, b ,c", 2, "c"},
      {"a, b ,c", 3, {}},
      {"a, b ,c", -1, {}},
      {"a, b ,c", INT32_MIN, {}},
      {"a, b ,c", INT32_MAX, {}},
      {"a,,c", 1, {}},  // the item is empty
      {"", 0, {}},
      {"   ", 0, {}},
      {"\"1, 2\",3", 0, "1, 2"},
      {"\"x\"\"y\",z", 0, "x\"y"},
      {"\"x\"\"y\",z", 1, "z"},
      {"\"\",z", 0, {}},  // a quoted empty item is empty too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ItemAt(c.list, c.index), c.expected) << "<" << c.list << "> " << c.index;
  }
}

TEST(GetCommaText, AllocatesOnceAtLengthPlusOneAndNothingForNull) {
  fake_ib_util::Reset();
  EXPECT_EQ(EntryItemAt("ab, cde", 1), "cde");
  EXPECT_EQ(fake_ib_util::stats().calls, 1);
  EXPECT_EQ(fake_ib_util::stats().last_size, 4);
  EXPECT_EQ(EntryItemAt("\"a\"\"b\"", 0), "a\"b");
  EXPECT_EQ(fake_ib_util::stats().calls, 2);
  EXPECT_EQ(fake_ib_util::stats().last_size, 4);
  for (std::int32_t i : {-1, 1, 5}) EXPECT_FALSE(EntryItemAt("a,", i).has_value());
  EXPECT_EQ(fake_ib_util::stats().calls, 2);
}

TEST(GetCommaText, OutOfMemoryGivesNull) {
  const std::int32_t first = 0;
  fake_ib_util::Reset();
  fake_ib_util::FailAfter(0);  // the server's allocator has nothing
  EXPECT_EQ(::GetCommaText("abc", &first), nullptr);
  EXPECT_EQ(::GetCommaText("\"a\"\"b\"", &first), nullptr);
  fake_ib_util::Reset();
  {
    // The bytes of an item with doubled quotes cannot be made: caught inside.
    counting_new::FailingScope no_heap;
    EXPECT_EQ(::GetCommaText("\"a\"\"b long enough to leave the small buffer\"", &first), nullptr);
  }
  EXPECT_EQ(fake_ib_util::stats().calls, 0);
}

// GetCommaText counts the items before the wanted one 32 bytes at a time and
// hands the blocks with a quote inside an unquoted item to the cursor. Long lists that cross blocks everywhere: random bytes of the
// rule, and items of every kind (long runs, quoted items holding commas,
// blanks and doubled quotes, empty items) joined by every kind of gap.
std::vector<std::string> LongRuleLists() {
  std::mt19937 rng(777u);
  std::vector<std::string> lists;
  const std::string bytes(",,,\"\"\"  \t\x01\x20" "ab\0\xFF", 15);
  for (int i = 0; i < 600; ++i) {
    std::string s;
    const int len = static_cast<int>(rng() % 200);
    for (int j = 0; j < len; ++j) s += bytes[rng() % bytes.size()];
    lists.push_back(s);
  }
  const std::string_view gaps[] = {",", ", ", " , ", ",,", " ", "\t", "", ", ,", " \x01,", ",\x20\x20,\t"};
  const std::string inner("ab, \"\0\xFF\t", 8);
  for (int i = 0; i < 600; ++i) {
    std::string s;
    if (rng() % 4 == 0) s += gaps[rng() % std::size(gaps)];
    const int items = static_cast<int>(rng() % 40);
    for (int k = 0; k < items; ++k) {
      if (k != 0) s += gaps[rng() % std::size(gaps)];
      const int len = static_cast<int>(rng() % (rng() % 4 == 0 ? 70 : 10));
      switch (rng() % 3) {
        case 0:  // a run of item bytes (quotes inside a run are ordinary, and
                 // in half of the lists there is none, so that the byte masks
                 // place every quote)
          for (int j = 0; j < len; ++j) s += "xy\x80\0\""[rng() % (j == 0 ? 2 : (i % 2 == 0 ? 4 : 5))];
          break;
        case 1:  // a quoted item, closed unless it is the last
          s += '"';
          for (int j = 0; j < len; ++j) {
            const char c = inner[rng() % inner.size()];
            s += c;
            if (c == '"') s += '"';
          }
          if (k + 1 < items || rng() % 3 != 0) s += '"';
          break;
        default:  // an empty item (a gap of its own)
          break;
      }
    }
    if (rng() % 4 == 0) s += gaps[rng() % std::size(gaps)];
    lists.push_back(s);
  }
  return lists;
}

TEST(GetCommaText, CountAndWalksAgreeWithTheStepsOnLongLists) {
  namespace d = velmo::lists_detail;
  const auto paths = ListPaths();
  for (const auto& list : LongRuleLists()) {
    const Items items = ReferenceSplit(list);
    const auto n = static_cast<std::int32_t>(items.size());
    for (std::int32_t i = -1; i <= n + 1; ++i) {
      std::optional<std::string> want;
      if (i >= 0 && i < n && !items[static_cast<std::size_t>(i)].empty()) {
        // The result is read as a C string: up to a NUL, which the server
        // never passes but the random bytes hold.
        const std::string& item = items[static_cast<std::size_t>(i)];
        want = item.substr(0, item.find('\0'));
      }
      EXPECT_EQ(ItemAt(list, i), want) << "list <" << list << "> index " << i;
      for (const auto path : paths) {
        const auto on = [path](std::string_view l, std::int32_t k, std::string& storage) {
          return d::GetCommaTextOn(path, l, k, storage);
        };
        EXPECT_EQ(ResultOf(on, list, i), want)
            << "path " << static_cast<int>(path) << ": list <" << list << "> index " << i;
      }
      EXPECT_EQ(ResultOf(velmo::reference::GetCommaTextWalk, list, i), want) << "walk: list <" << list << "> index " << i;
    }
  }
}

// The engine benchmark's list, a third of its items quoted, at every index,
// against the walk that cuts every item.
TEST(GetCommaText, CountAgreesWithTheWalkOnTheCashList) {
  std::string list;
  while (list.size() < 3966) list += "cash, card , \"bank, transfer\", ";
  list.resize(3966);  // as in the engine, the cut falls after a closing quote
  list += ", last";
  const auto n = static_cast<std::int32_t>(velmo::SplitCommaList(list).size());
  ASSERT_GT(n, 380);
  for (std::int32_t i = 0; i <= n; ++i) {
    EXPECT_EQ(ItemAt(list, i), ResultOf(velmo::reference::GetCommaTextWalk, list, i)) << "index " << i;
  }
  EXPECT_EQ(ItemAt(list, n - 1), "last");
  // The largest index counts as far as the list goes, without overflow.
  EXPECT_FALSE(ItemAt(list, INT32_MAX).has_value());
  EXPECT_FALSE(ItemAt(list, INT32_MAX - 1).has_value());
}

// ---- IsInclude ---------------------------------------------------------------

TEST(IsInclude, FindsExactlyEqualItems) {
  struct Case {
    std::string_view needle, list;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"5", "1, 3, 5", 1},
      {" 5", "1, 3, 5", 0},
      {"A", "a,b", 0},
      {"", "a,,b", 1},
      {"", "a,", 1},
      {"", "a,b", 0},
      {"", "", 0},
      {"a", "", 0},
      {"1, 2", "\"1, 2\",3", 1},
      {"\"1, 2\"", "\"1, 2\",3", 0},  // the needle is taken whole, quotes included
      {"x\"y", "\"x\"\"y\"", 1},
      {"x\"\"y", "\"x\"\"y\"", 0},
      {"x\"", "\"x\"\"y\"", 0},
      {"x\"yz", "\"x\"\"y\"", 0},
      {"\xE9", "a,\xE9", 1},
      {"5", "5 ", 1},
      {"5 ", "5 ", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::IsInclude(c.needle, c.list), c.expected)
        << "needle <" << c.needle << "> list <" << c.list << ">";
  }
}

// ---- IsInclude: the byte search against the item walk --------------------------

// Every way IsInclude may take on this processor, by name: the plain walk (no
// SSE2 anywhere), the walk with its 16-byte item scan, the SSE2 and AVX2
// searches where the processor has them, and IsInclude's own choice.
struct IncludePath {
  const char* name;
  std::int32_t (*fn)(std::string_view, std::string_view);
};

std::vector<IncludePath> IncludePaths() {
  namespace d = velmo::lists_detail;
  std::vector<IncludePath> paths = {
      {"plain walk", [](std::string_view n, std::string_view l) { return d::IsIncludeWalk(n, l, false); }},
      {"wide walk", [](std::string_view n, std::string_view l) { return d::IsIncludeWalk(n, l, true); }},
      {"IsInclude", [](std::string_view n, std::string_view l) { return velmo::IsInclude(n, l); }},
  };
  if (velmo::split_detail::HaveSse2()) paths.push_back({"SSE2", d::IsIncludeSse2});
  if (d::HaveAvx2()) paths.push_back({"AVX2", d::IsIncludeAvx2});
  return paths;
}

// The answer from the whole split list.
std::int32_t IncludeReference(std::string_view needle, std::string_view list) {
  const Items items = Split(list);
  return std::find(items.begin(), items.end(), needle) != items.end() ? 1 : 0;
}

// Checks every path on one needle and list; a copy of the list in a buffer of
// exactly its size lets ASan catch a read past its end.
void ExpectAllPathsAgree(const std::vector<IncludePath>& paths, std::string_view needle,
                         std::string_view list) {
  const std::int32_t expected = IncludeReference(needle, list);
  const std::unique_ptr<char[]> exact(new char[list.size() + 1]);
  std::copy(list.begin(), list.end(), exact.get());
  const std::string_view bounded(exact.get(), list.size());
  for (const auto& path : paths) {
    EXPECT_EQ(path.fn(needle, bounded), expected)
        << path.name << ": needle <" << needle << "> list <" << list << ">";
  }
}

TEST(IsInclude, EveryPathAgreesWithTheSplitOnRandomLists) {
  const auto paths = IncludePaths();
  std::mt19937 rng(7031u);
  // Item bytes from a small alphabet, so that items repeat and share their
  // first and last bytes; cuts of every kind; in about one list in four a
  // quote after a run (inside an unquoted item, where the search hands the
  // list to the walk), in another quarter quoted items (holding cuts and
  // doubled quotes, the last one sometimes not closed), which the search
  // places by the parity of the quotes.
  const std::string_view letters = std::string_view("aab1\x80\xFF\0", 7);
  const std::string_view cuts = ",, \t\x01";
  const auto pick = [&](std::string_view from) { return from[rng() % from.size()]; };
  for (int round = 0; round < 3000; ++round) {
    const unsigned mode = rng() % 4;
    const bool quotes = mode == 0;
    const bool quoted_items = mode == 1;
    const std::size_t target = rng() % 160;
    std::string list;
    while (list.size() < target) {
      if (quoted_items && rng() % 3 == 0) {
        list += '"';
        for (std::size_t j = rng() % 12; j > 0; --j) {
          const unsigned what = rng() % 8;
          list += what == 0 ? std::string("\"\"") : std::string(1, pick(what == 1 ? cuts : letters));
        }
        if (rng() % 8 != 0) list += '"';  // else not closed: it runs to the end
      }
      const std::size_t run = rng() % 6 == 0 ? rng() % 40 : rng() % 5;
      for (std::size_t j = 0; j < run; ++j) list += pick(letters);
      if (quotes && rng() % 5 == 0) list += '"';
      const std::size_t gap = 1 + rng() % 2;
      for (std::size_t j = 0; j < gap; ++j) list += pick(cuts);
    }
    if (rng() % 2 == 0 && !list.empty()) list.pop_back();  // sometimes an item at the very end
    std::vector<std::string> needles = {"", "a", "b", "ab", "\"", " a", "a,"};
    for (const auto& item : Split(list)) {
      needles.push_back(item);
      if (!item.empty()) {
        const std::size_t from = rng() % item.size();
        needles.push_back(item.substr(from, 1 + rng() % (item.size() - from)));  // a fragment
        needles.push_back(item.substr(0, item.size() - 1));                      // a prefix
      }
      needles.push_back(item + pick(letters));       // one byte longer
      needles.push_back(pick(letters) + item);
    }
    std::string random;
    for (std::size_t j = 1 + rng() % 20; j > 0; --j) random += pick(letters);
    needles.push_back(random);
    for (const auto& needle : needles) ExpectAllPathsAgree(paths, needle, list);
  }
}

TEST(IsInclude, EveryPathAgreesOnTheSearchEdges) {
  const auto paths = IncludePaths();
  struct Case {
    std::string_view needle, list;
  };
  // Around one needle: the cases where a boundary, a quote or a near miss
  // decides. Each is also run after fillers of every length, below.
  const Case cases[] = {
      {"abc", "abc"},            {"abc", "abc,x"},          {"abc", "x,abc"},
      {"abc", "x abc"},          {"abc", "abcd"},           {"abc", "xabc"},
      {"abc", "ab"},             {"abc", "abcabc"},         {"ab", "ababab,x"},
      {"ab", "ababab,ab"},       {"ab", "xabab ab"},        {"abc", "\"abc\""},
      {"abc", "x,\"abc"},        {"abc", "abc\""},          {"abc", "\"abc"},
      {"abc", "x,abc\""},        {"abc", "ab\"c,abc"},      {"a\"c", "x,a\"c"},
      {"a\"c", "x,\"a\"\"c\""},  {"a c", "x,\"a c\""},      {"a c", "x,a c"},
      {"a,c", "x,a,c"},          {"a", "a"},                {"a", "ba,ab"},
      {"a", "b,a"},              {"\xFF", "\x80\xFF,\xFF"}, {"\xFF", "\x80\xFF,\xFF\x80"},
  };
  const std::string filler = "xyz,wv , abcd,bc ab\tca";
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= filler.size() * 4; ++cut) {
      std::string before;
      while (before.size() < cut) before += filler;
      before.resize(cut);
      ExpectAllPathsAgree(paths, c.needle, before + ' ' + std::string(c.list));
      ExpectAllPathsAgree(paths, c.needle, std::string(c.list) + ',' + before);
    }
  }
  // Needles of the lengths around the block sizes, at the very end of lists
  // whose length moves the needle across the last block and the tail.
  for (const std::size_t len : {1, 2, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65}) {
    std::string needle;
    for (std::size_t i = 0; i < len; ++i) needle += static_cast<char>('a' + i % 3);
    std::string changed = needle;
    changed.back() = 'z';
    for (std::size_t pad = 0; pad <= 70; ++pad) {
      const std::string head = std::string(pad, 'a') + ',';
      for (const std::string& last : {needle, changed, needle + 'a', 'a' + needle}) {
        ExpectAllPathsAgree(paths, needle, head + last);
        ExpectAllPathsAgree(paths, needle, last + ',' + std::string(pad, 'a'));
        ExpectAllPathsAgree(paths, needle, head + last + '"');
      }
    }
  }
}

// The searches sort out needles that hold a comma, a blank or a quote by a
// test of their own: every byte value in the middle of a needle that stands
// between commas in a list long enough for a 32-byte block, with and without
// a quote later in the list.
TEST(IsInclude, EveryPathAgreesOnEveryByteInTheNeedle) {
  const auto paths = IncludePaths();
  for (int b = 0; b < 256; ++b) {
    const std::string needle = std::string("a") + static_cast<char>(b) + "b";
    const std::string list = std::string(40, 'x') + ',' + needle + ",y";
    ExpectAllPathsAgree(paths, needle, list);
    ExpectAllPathsAgree(paths, needle, list + ",\"");
  }
}

TEST(IsInclude, EveryPathFindsTheNeedleInALongList) {
  const auto paths = IncludePaths();
  std::string list;
  while (list.size() < 32000) list += "cash, card, ";
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    EXPECT_EQ(path.fn("cheque", list), 0);
    EXPECT_EQ(path.fn("card", list), 1);
    EXPECT_EQ(path.fn("car", list), 0);
    EXPECT_EQ(path.fn("", list), 1);  // the list ends in a blank after a comma: an empty last item
    EXPECT_EQ(path.fn("cheque", list + "cheque"), 1);
    EXPECT_EQ(path.fn("cheque", list + "\"cheque\""), 1);
    EXPECT_EQ(path.fn("cheque", list + "cheque\""), 0);
    EXPECT_EQ(path.fn("cheque", "\"cheque," + list), 0);  // one quoted item runs to the end
    EXPECT_EQ(path.fn("card", list + "\""), 1);
  }
}

// ---- IsKeyGenInStr -----------------------------------------------------------

TEST(IsKeyGenInStr, FindsKeysInNumbersAndRanges) {
  struct Case {
    std::string_view list;
    std::vector<std::int32_t> in, out;
  };
  const Case cases[] = {
      // One number, read whole.
      {"5", {5}, {0, 4}},
      {" 5", {5}, {0}},
      {"5 ", {0}, {5}},  // the blank at the end makes it 0
      {"$1F", {31}, {0}},
      {"0x1F", {31}, {0}},
      {"", {0}, {1}},
      {"\"5\"", {0}, {5}},  // not split, so the quotes make it 0
      {"1 3", {0}, {1, 3}},
      // Lists and ranges.
      {"1,3,5", {1, 3, 5}, {0, 2, 4}},
      {"1,5-7,10", {1, 5, 6, 7, 10}, {0, 2, 4, 8, 11}},
      {"10-20,300-400", {10, 15, 20, 300, 350, 400}, {9, 21, 299, 401}},
      {"5-7", {5, 6, 7}, {4, 8}},
      {"7-3", {}, {3, 5, 7, 0}},
      {"5-", {}, {5, 0}},
      {"-5", {0, 3, 5}, {-5, -1, 6}},
      {"1-2-3", {}, {1, 2, 3, 0}},
      {"1,,3", {0, 1, 3}, {2}},
      {" 1 , 5 - 7 ", {0, 1, 5, 7}, {6}},  // "5 - 7" is three items: 5, "-" (0..0) and 7
      {"$10-$1F,%11", {16, 31, 3}, {15, 32}},
      {"-2147483648,x", {0}, {INT32_MIN, 1}},  // a range 0..0: hi 2147483648 is out of range
      {"0-2147483647", {0, INT32_MAX}, {-1, INT32_MIN}},
      {"0-$FFFFFFFF", {}, {0, 1}},  // hi reads as -1
      {"\"1-3\",x", {0, 1, 2, 3}, {4}},
      {"\"1\"\"-3\",7", {0, 1, 2, 3, 7}, {4, -1}},  // lo is 1", not a number: 0..3
  };
  for (const auto& c : cases) {
    for (auto key : c.in) EXPECT_EQ(velmo::IsKeyGenInStr(c.list, key), 1) << c.list << " " << key;
    for (auto key : c.out) EXPECT_EQ(velmo::IsKeyGenInStr(c.list, key), 0) << c.list << " " << key;
  }
  // The same items after plain ones that none of the keys is in, at every
  // offset in the 32-byte windows of the vector paths, on every path.
  for (const auto& c : cases) {
    if (velmo::lists_detail::IsNumberListSingle(c.list)) continue;
    for (std::size_t pad = 0; pad < 40; ++pad) {
      const std::string list = std::string(pad, ' ') + "900000001,900000002-900000003, " +
                               std::string(c.list) + ",900000004";
      for (const auto path : ListPaths()) {
        for (auto key : c.in) {
          EXPECT_EQ(velmo::lists_detail::IsKeyGenInStrOn(path, list, key), 1) << list << " " << key;
        }
        for (auto key : c.out) {
          EXPECT_EQ(velmo::lists_detail::IsKeyGenInStrOn(path, list, key), 0) << list << " " << key;
        }
      }
    }
  }
}

// ---- ParseIntOrZero ----------------------------------------------------------

TEST(ParseIntOrZero, ReadsEveryPrefixSignAndRange) {
  struct Case {
    std::string_view text;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"0", 0},
      {"7", 7},
      {"-7", -7},
      {"+0012", 12},
      {"12a", 0},
      {"", 0},
      {" \t 42", 42},
      {"42 ", 0},
      {"\n42", 0},
      {"- 5", 0},
      {"+-5", 0},
      {"--5", 0},
      {"-", 0},
      {"+", 0},
      {"1 2", 0},
      {"4,2", 0},
      // Decimal range.
      {"2147483647", INT32_MAX},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"+2147483647", INT32_MAX},
      {"+2147483648", 0},
      {"99999999999999999999999", 0},
      {"0000000000002147483647", INT32_MAX},
      // Hexadecimal, every prefix, both letter cases.
      {"$1F", 31},
      {"x1F", 31},
      {"X1f", 31},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$abcdef", 0xABCDEF},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"$7FFFFFFF", INT32_MAX},
      {"$100000000", 0},
      {"$0000000FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"-$80000000", INT32_MIN},
      {"-$1", -1},
      {"-0x10", -16},
      {"+x10", 16},
      {"$G", 0},
      {"$", 0},
      {"0x", 0},
      {"x", 0},
      {"$-1", 0},
      {"$ 1", 0},
      {"00x1F", 0},
      {"0x0x1", 0},
      {"$000", 0},
      // Binary and octal.
      {"%101", 5},
      {"%2", 0},
      {"%11111111111111111111111111111111", -1},
      {"%100000000000000000000000000000000", 0},
      {"-%1", -1},
      {"%", 0},
      {"&17", 15},
      {"&8", 0},
      {"&37777777777", -1},
      {"&40000000000", 0},
      {"&20000000000", INT32_MIN},
      {"-&7", -7},
      // Plain digits around the nine that the shortcut reads.
      {"000000000", 0},
      {"999999999", 999999999},
      {"123456789", 123456789},
      {"0123456789", 123456789},
      {"1234567890", 1234567890},
      {"9999999999", 0},
      {"1-2", 0},
      {"12\xB3", 0},
      {"1/", 0},
      {"1:", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::ParseIntOrZero(c.text), c.expected) << "<" << c.text << ">";
    EXPECT_EQ(velmo::lists_detail::ParseIntOrZeroFull(c.text), c.expected) << "<" << c.text << ">";
  }
}

// ParseIntOrZero reads 1 to 9 plain digits by a shortcut; on every kind of
// text it must answer as the full rule does.
TEST(ParseIntOrZero, ShortcutAgreesWithTheFullRule) {
  std::vector<std::string> texts = {
      "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
      "02147483647", "002147483648", "-02147483648", "+02147483647", "0x7FFFFFFF", "0",
      std::string(255, '9'), std::string(256, '9'), std::string(254, '0') + "7",
      std::string(255, '0') + "7", std::string(9, '9'), std::string(10, '9'),
  };
  std::mt19937 rng(77u);
  const std::string_view digits = "0123456789";
  const std::string_view others = " \t-+$xX%&/:aF\xB0\"";
  for (int len = 1; len <= 12; ++len) {
    for (int round = 0; round < 400; ++round) {
      std::string t;
      for (int i = 0; i < len; ++i) t += digits[rng() % digits.size()];
      // Often leading zeros, sometimes a byte that is not a digit somewhere.
      if (round % 3 == 0) t.replace(0, rng() % (t.size() + 1), rng() % t.size() + 1, '0');
      t.resize(static_cast<std::size_t>(len));
      if (round % 4 == 1) t[rng() % t.size()] = others[rng() % others.size()];
      if (round % 5 == 2) t.insert(0, 1, others[rng() % others.size()]);
      texts.push_back(t);
    }
  }
  for (const auto& t : texts) {
    EXPECT_EQ(velmo::ParseIntOrZero(t), velmo::lists_detail::ParseIntOrZeroFull(t)) << "<" << t << ">";
  }
}

TEST(ParseIntOrZero, TextLongerThan255BytesIsNotANumber) {
  const std::string zeros_then_one = std::string(254, '0') + "1";
  ASSERT_EQ(zeros_then_one.size(), 255u);
  EXPECT_EQ(velmo::ParseIntOrZero(zeros_then_one), 1);
  EXPECT_EQ(velmo::ParseIntOrZero("0" + zeros_then_one), 0);
  // Leading blanks count towards the length.
  EXPECT_EQ(velmo::ParseIntOrZero(std::string(253, ' ') + "42"), 42);
  EXPECT_EQ(velmo::ParseIntOrZero(std::string(254, ' ') + "42"), 0);
  // The limit holds inside a list as well: the item is what is measured.
  EXPECT_EQ(velmo::IsKeyGenInStr("7," + zeros_then_one, 1), 1);
  EXPECT_EQ(velmo::IsKeyGenInStr("7,0" + zeros_then_one, 1), 0);
}

// ---- No heap work per call ---------------------------------------------------

TEST(ListLookups, AllocateNothingOnTheHeapForAPlainList) {
  fake_ib_util::Reset();
  const std::string list = " 10 , 20-30, \"a,b\", \"x\"\"y\", last ";
  std::string long_list;
  while (long_list.size() < 4000) long_list += "cash, card, ";
  const std::string long_quoted = long_list + "\"";
  const std::size_t before = counting_new::Count();
  for (std::int32_t i = -1; i < 7; ++i) {
    if (i == 3) continue;  // the one item with doubled quotes needs its own bytes
    fake_ib_util::Free(::GetCommaText(list.c_str(), &i));
  }
  EXPECT_EQ(velmo::IsInclude("last", list), 1);
  EXPECT_EQ(velmo::IsInclude("x\"y", list), 1);  // compared on the fly
  EXPECT_EQ(velmo::IsInclude("none", list), 0);
  EXPECT_EQ(velmo::IsKeyGenInStr(list, 25), 1);
  EXPECT_EQ(velmo::IsKeyGenInStr(list, 31), 0);
  EXPECT_EQ(velmo::IsKeyGenInStr("12", 12), 1);
  // A long list without quotes takes the byte search, which allocates nothing either.
  EXPECT_EQ(velmo::IsInclude("card", long_list), 1);
  EXPECT_EQ(velmo::IsInclude("cheque", long_list), 0);
  EXPECT_EQ(velmo::IsInclude("cheque", long_quoted), 0);  // an open quoted item at the end
  EXPECT_EQ(counting_new::Count(), before);
  EXPECT_EQ(fake_ib_util::stats().calls, 4);  // "10", "20-30", "a,b", "last"
}

TEST(ListLookups, LongListIsWalkedInOnePass) {
  // 200,000 items: a quadratic walk would take minutes, a linear one milliseconds.
  std::string list;
  for (int i = 0; i < 200000; ++i)
    list += std::to_string(i) + (i % 2 ? " " : ",");  // ends in a blank: no empty last item
  fake_ib_util::Reset();
  EXPECT_EQ(ItemAt(list, 199999), "199999");
  EXPECT_EQ(velmo::IsInclude("199999", list), 1);
  EXPECT_EQ(velmo::IsKeyGenInStr(list, 199999), 1);
  EXPECT_EQ(velmo::IsKeyGenInStr(list, 200000), 0);
  EXPECT_EQ(velmo::SplitCommaList(list).size(), 200000u);
}

}  // namespace
