/*
 * Tests pin the byte-string helpers to exact results: SubStr is checked against a
 * position-by-position reference walk over a grid of starts and counts that includes the 32-bit
 * extremes. The case and code-page converters are checked on all 256 bytes, against range rules
 * and against two independently typed grids. Converted runs each in-place converter on a copy and
 * returns it, and FromGrid turns a grid cell into the expected byte.
 */
#include "text/case.h"
#include "text/codepage.h"
#include "text/substrings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

// ---- Substrings ------------------------------------------------------------

TEST(StrLength, CountsBytesBeforeTheEnd) {
  EXPECT_EQ(velmo::StrLength(""), 0);
  EXPECT_EQ(velmo::StrLength("abc"), 3);
  EXPECT_EQ(velmo::StrLength("\xE0\xFF\x80"), 3);  // bytes above 127 count as one
}

TEST(SubStr, CutsByPositionAndCount) {
  struct Case {
    std::int32_t start, count;
    std::optional<std::string_view> expected;
  };
  // Positions are 1-based: a start below 1 reads as 1 without shortening count, a start past the
  // length gives null, and a count of zero or less gives an empty piece; {INT32_MIN, INT32_MAX}
  // must not overflow and still yields the whole string.
  const Case cases[] = {
      {1, 3, "abc"},  {2, 3, "bcd"},         {0, 3, "abc"},   {-5, 2, "ab"},
      {4, 10, "def"}, {2, INT32_MAX, "bcdef"}, {6, 1, "f"},   {7, 1, std::nullopt},
      {3, 0, ""},     {3, -1, ""},           {INT32_MIN, INT32_MAX, "abcdef"},
      {INT32_MAX, INT32_MAX, std::nullopt},  {6, INT32_MIN, ""}, {INT32_MIN, 2, "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::SubStr("abcdef", c.start, c.count), c.expected)
        << "start " << c.start << ", count " << c.count;
  }
}

TEST(SubStr, EmptyStringGivesNullFromStartOneAndEmptyBelow) {
  // With no bytes, start 1 is already past the length, so only a start of 0 or less gives an empty
  // result.
  EXPECT_EQ(velmo::SubStr("", 1, 1), std::nullopt);
  EXPECT_EQ(velmo::SubStr("", 0, 5), std::optional<std::string_view>(""));
  EXPECT_EQ(velmo::SubStr("", -3, INT32_MAX), std::optional<std::string_view>(""));
}

TEST(SubStr, ReturnsAViewIntoItsArgument) {
  const std::string s = "abcdef";
  const auto piece = velmo::SubStr(s, 3, 2);
  ASSERT_TRUE(piece);
  // Start 3 is offset 2 in s's own buffer; the result is a view, valid only while s is alive.
  EXPECT_EQ(piece->data(), s.data() + 2);
}

// Reference: walk the positions one by one, taking bytes from the first
// position at or after `start` (never before 1) while fewer than `count` are
// taken.
std::optional<std::string> ReferenceSubStr(const std::string& s, std::int64_t start,
                                           std::int64_t count) {
  const auto len = static_cast<std::int64_t>(s.size());
  // A start past the length gives null whatever the count, matching SubStr's null cases.
  if (start > len) return std::nullopt;
  std::string piece;
  for (std::int64_t pos = 1; pos <= len; ++pos) {
    // Positions before start are skipped without using up count, which is why start -5 with count
    // 2 still takes two bytes.
    if (pos >= start && static_cast<std::int64_t>(piece.size()) < count) {
      piece += s[static_cast<std::size_t>(pos - 1)];
    }
  }
  return piece;
}

TEST(SubStr, AgreesWithAPositionWalkOverAGridIncludingTheExtremes) {
  // The extremes probe overflow in start and count, and -3 to 10 cover every position around each
  // test string's length.
  std::vector<std::int32_t> values = {INT32_MIN, INT32_MIN + 1, -1000, INT32_MAX - 1, INT32_MAX};
  for (std::int32_t v = -3; v <= 10; ++v) values.push_back(v);
  // The last string mixes bytes above 127, a control byte and a space, so pieces must match byte
  // for byte whatever the sign of char.
  for (const std::string& s : {""s, "x"s, "abcdef"s, "\xC1\xE0\x01 z"s}) {
    for (const auto start : values) {
      for (const auto count : values) {
        const auto got = velmo::SubStr(s, start, count);
        const auto want = ReferenceSubStr(s, start, count);
        // ASSERT ends the test on a presence mismatch, so *want below is never read from an empty
        // optional.
        ASSERT_EQ(got.has_value(), want.has_value()) << s << " " << start << " " << count;
        if (got) {
          EXPECT_EQ(std::string(*got), *want) << s << " " << start << " " << count;
        }
      }
    }
  }
}

TEST(GetPostfix, TakesOffOnlyTheLeadingPrefix) {
  struct Case {
    std::string_view s, prefix, expected;
  };
  // Only one copy of the prefix is removed and only at the very start, with every byte compared
  // exactly; a prefix longer than the string, or an empty one, leaves it unchanged.
  const Case cases[] = {
      {"abcdef", "abc", "def"}, {"abab", "ab", "ab"}, {"xab", "ab", "xab"},
      {"ABc", "ab", "ABc"},     {"ab", "abc", "ab"},  {"abc", "abc", ""},
      {"abc", "", "abc"},       {"", "ab", ""},       {"", "", ""},
      {"\xE0\xE1z", "\xE0", "\xE1z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(velmo::GetPostfix(c.s, c.prefix), c.expected) << c.s << " / " << c.prefix;
  }
}

// ---- Case --------------------------------------------------------------------

std::string Converted(void (*f)(std::span<char>) noexcept, std::string s) {
  // The converter rewrites the bytes in place, so a copy of the argument is converted and
  // returned.
  f(std::span<char>{s.data(), s.size()});
  return s;
}

TEST(CaseTables, ExamplesOnWindows1251Letters) {
  EXPECT_EQ(Converted(velmo::UpperCase, "\xF7\xE0\xFF"), "\xF7\xC0\x59");  // ч а я -> ч А Y
  EXPECT_EQ(Converted(velmo::LowerCase, "\xD7\xC0\xDF"), "\xD7\xE0\xDF");  // Ч А Я -> Ч а Я
  EXPECT_EQ(Converted(velmo::UpperCase, "abc xyz 09!"), "ABC XYZ 09!");
  EXPECT_EQ(Converted(velmo::LowerCase, "ABC XYZ 09!"), "abc xyz 09!");
  EXPECT_EQ(Converted(velmo::UpperCase, ""), "");
  EXPECT_EQ(Converted(velmo::LowerCase, ""), "");
}

bool In(unsigned b, unsigned first, unsigned last) { return b >= first && b <= last; }

// Expected values come from the ranges alone: upper moves 0x61–0x7A, 0xE0–0xF6 and 0xF8–0xFE down
// by 0x20 and 0xFF to 'Y', lower moves the matching upper-case ranges up by 0x20, and the gaps at
// 0xD7, 0xF7 and 0xDF stay put.
TEST(CaseTables, EveryByteFollowsTheListedRanges) {
  for (unsigned b = 0; b < 256; ++b) {
    unsigned upper = b, lower = b;
    if (In(b, 0x61, 0x7A) || In(b, 0xE0, 0xF6) || In(b, 0xF8, 0xFE)) upper = b - 0x20;
    if (b == 0xFF) upper = 'Y';
    if (In(b, 0x41, 0x5A) || In(b, 0xC0, 0xD6) || In(b, 0xD8, 0xDE)) lower = b + 0x20;
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(static_cast<unsigned char>(Converted(velmo::UpperCase, one)[0]), upper) << b;
    EXPECT_EQ(static_cast<unsigned char>(Converted(velmo::LowerCase, one)[0]), lower) << b;
  }
}

// ---- Code pages --------------------------------------------------------------

// The letter pairs as two grids, rows A..F by high digit, columns by low
// digit, -1 where a byte has no pair: KOI8-U to Windows-1251, and the same
// pairs read the other way. Typed independently of WK_PAIR.
constexpr int kKoiToWinGrid[6][16] = {
    {-1, -1, -1, 0xB8, 0xBA, -1, 0xB3, 0xBF, -1, -1, -1, -1, -1, 0xB4, -1, -1},
    {-1, -1, -1, 0xA8, 0xAA, -1, 0xB2, 0xAF, -1, -1, -1, -1, -1, 0xA5, -1, -1},
    {0xFE, 0xE0, 0xE1, 0xF6, 0xE4, 0xE5, 0xF4, 0xE3, 0xF5, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE},
    {0xEF, 0xFF, 0xF0, 0xF1, 0xF2, 0xF3, 0xE6, 0xE2, 0xFC, 0xFB, 0xE7, 0xF8, 0xFD, 0xF9, 0xF7, 0xFA},
    {0xDE, 0xC0, 0xC1, 0xD6, 0xC4, 0xC5, 0xD4, 0xC3, 0xD5, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE},
    {0xCF, 0xDF, 0xD0, 0xD1, 0xD2, 0xD3, 0xC6, 0xC2, 0xDC, 0xDB, 0xC7, 0xD8, 0xDD, 0xD9, 0xD7, 0xDA},
};
constexpr int kWinToKoiGrid[6][16] = {
    {-1, -1, -1, -1, -1, 0xBD, -1, -1, 0xB3, -1, 0xB4, -1, -1, -1, -1, 0xB7},
    {-1, -1, 0xB6, 0xA6, 0xAD, -1, -1, -1, 0xA3, -1, 0xA4, -1, -1, -1, -1, 0xA7},
    {0xE1, 0xE2, 0xF7, 0xE7, 0xE4, 0xE5, 0xF6, 0xFA, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0},
    {0xF2, 0xF3, 0xF4, 0xF5, 0xE6, 0xE8, 0xE3, 0xFE, 0xFB, 0xFD, 0xFF, 0xF9, 0xF8, 0xFC, 0xE0, 0xF1},
    {0xC1, 0xC2, 0xD7, 0xC7, 0xC4, 0xC5, 0xD6, 0xDA, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0},
    {0xD2, 0xD3, 0xD4, 0xD5, 0xC6, 0xC8, 0xC3, 0xDE, 0xDB, 0xDD, 0xDF, 0xD9, 0xD8, 0xDC, 0xC0, 0xD1},
};

// Bytes below 0xA0 have no grid row; from 0xA0 up the row is the high digit minus 0xA and the
// column the low digit, so 0xC1 reads row 2, column 1, and a -1 cell leaves the byte as it is.
unsigned FromGrid(const int (&grid)[6][16], unsigned b) {
  if (b < 0xA0) return b;
  const int v = grid[(b >> 4) - 0xA][b & 0xF];
  return v < 0 ? b : static_cast<unsigned>(v);
}

TEST(CodePage, PairTableHoldsTheGridInKoi8uOrder) {
  std::vector<std::pair<unsigned, unsigned>> from_grid;
  for (unsigned b = 0xA0; b < 0x100; ++b) {
    if (FromGrid(kKoiToWinGrid, b) != b) from_grid.emplace_back(b, FromGrid(kKoiToWinGrid, b));
  }
  // The size is asserted first so the index loop never reads past WK_PAIR; entries must then
  // follow rising KOI8-U byte order.
  ASSERT_EQ(from_grid.size(), velmo::WK_PAIR.size());
  for (std::size_t i = 0; i < from_grid.size(); ++i) {
    EXPECT_EQ(velmo::WK_PAIR[i].koi8u, from_grid[i].first) << i;
    EXPECT_EQ(velmo::WK_PAIR[i].win1251, from_grid[i].second) << i;
  }
}

// Both directions are checked on all 256 single bytes, so those below 0xA0 must pass unchanged
// too.
TEST(CodePage, EveryByteFollowsTheGrids) {
  for (unsigned b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(static_cast<unsigned char>(Converted(velmo::Koi8ToWin1251, one)[0]),
              FromGrid(kKoiToWinGrid, b))
        << b;
    EXPECT_EQ(static_cast<unsigned char>(Converted(velmo::Win1251ToKoi8, one)[0]),
              FromGrid(kWinToKoiGrid, b))
        << b;
  }
}

TEST(CodePage, ConvertsEachPositionOnce) {
  // KOI8-U а (0xC1) becomes 0xE0, which is itself KOI8-U Ю; it stays 0xE0.
  EXPECT_EQ(Converted(velmo::Koi8ToWin1251, "\xC1\xC1"), "\xE0\xE0");
  // Windows-1251 а (0xE0) becomes 0xC1, itself Windows-1251 Б; it stays 0xC1.
  EXPECT_EQ(Converted(velmo::Win1251ToKoi8, "\xE0"), "\xC1");
}

TEST(CodePage, UkrainianLettersBothWays) {
  EXPECT_EQ(Converted(velmo::Koi8ToWin1251, "\xA4\xA6\xA7\xAD"), "\xBA\xB3\xBF\xB4");
  EXPECT_EQ(Converted(velmo::Win1251ToKoi8, "\xBA\xB3\xBF\xB4"), "\xA4\xA6\xA7\xAD");
}

TEST(CodePage, AsciiAndEmptyPassUnchanged) {
  std::string ascii;
  for (int b = 1; b < 0x80; ++b) ascii += static_cast<char>(b);
  EXPECT_EQ(Converted(velmo::Koi8ToWin1251, ascii), ascii);
  EXPECT_EQ(Converted(velmo::Win1251ToKoi8, ascii), ascii);
  EXPECT_EQ(Converted(velmo::Koi8ToWin1251, ""), "");
  EXPECT_EQ(Converted(velmo::Win1251ToKoi8, ""), "");
}

TEST(CodePage, RoundTripKeepsEveryByteOutsideTheWindowsOnlyLetters) {
  // A5 A8 AA AF B2 B8 BA BF are Windows-1251 letters but not KOI8-U letters:
  // KOI8-U to Windows-1251 leaves them, and the way back would rewrite them.
  const std::string windows_only = "\xA5\xA8\xAA\xAF\xB2\xB8\xBA\xBF";
  std::string all;
  // Every byte from 1 to 255 except the eight, so 255 − 8 = 247 bytes.
  for (int b = 1; b < 256; ++b) {
    if (windows_only.find(static_cast<char>(b)) == std::string::npos) all += static_cast<char>(b);
  }
  ASSERT_EQ(all.size(), 255u - 8u);
  const std::string there = Converted(velmo::Koi8ToWin1251, all);
  // Conversion maps one byte to one byte, so the length cannot change.
  EXPECT_EQ(there.size(), all.size());
  EXPECT_EQ(Converted(velmo::Win1251ToKoi8, there), all);
  // And one of them shows why it is excluded: KOI8-U 0xB8 is no letter, stays
  // 0xB8, which is Windows-1251 ё and comes back as KOI8-U 0xA3.
  EXPECT_EQ(Converted(velmo::Win1251ToKoi8, Converted(velmo::Koi8ToWin1251, "\xB8")), "\xA3");
}

}  // namespace
