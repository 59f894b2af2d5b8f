// Text entry points called as the server calls them: strings by pointer,
// integers by reference; new results allocated once at length + 1 (an empty
// answer is a one-byte buffer), in-place results are the caller's pointer.
#include "abi_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using InPlaceFn = decltype(&::UpperCase);  // the four in-place functions share it

// Fixture that clears the allocation counters before and after each test, so every count a test
// reads comes from its own calls alone.
class TextEntries : public ::testing::Test {
 protected:
  void SetUp() override { so::ResetAllocations(); }
  void TearDown() override { so::ResetAllocations(); }
};

TEST_F(TextEntries, StrLengthCountsBytesAndReadsNullAsZero) {
  const auto str_length = VELMO_ENTRY(StrLength);
  EXPECT_EQ(str_length("abc"), 3);
  EXPECT_EQ(str_length("\xE0\xFF"), 2);
  EXPECT_EQ(str_length(""), 0);
  // A null pointer reads as length 0, not as an error or a null result.
  EXPECT_EQ(str_length(nullptr), 0);
  // Measuring a length never allocates.
  EXPECT_EQ(so::Allocations().calls, 0);
}

TEST_F(TextEntries, SubStrAllocatesOnceAtTheFinalSize) {
  const auto sub_str = VELMO_ENTRY(SubStr);
  struct Case {
    std::int32_t start, count;
    const char* expected;  // nullptr: a null pointer and no allocation
  };
  // Traced on "abcdef": {4, 10} gives i = 3 and the count cut to the 3 bytes left, "def"; a start
  // at or below 1 reads from the first byte; a start of 7 lies past the 6 bytes and is the null
  // case; a zero or negative count gives an empty, non-null string.
  const Case cases[] = {
      {2, 3, "bcd"},         {4, 10, "def"},   {INT32_MIN, INT32_MAX, "abcdef"},
      {2, INT32_MAX, "bcdef"}, {3, 0, ""},     {3, INT32_MIN, ""},
      {7, 1, nullptr},       {INT32_MAX, 1, nullptr},
  };
  const char input[] = "abcdef";
  for (const auto& c : cases) {
    // Reset per case, so calls and last_size describe this case only.
    so::ResetAllocations();
    so::Result r{sub_str(input, &c.start, &c.count)};
    if (c.expected == nullptr) {
      EXPECT_EQ(r.p, nullptr) << c.start << " " << c.count;
      EXPECT_EQ(so::Allocations().calls, 0);
      continue;
    }
    ASSERT_NE(r.p, nullptr) << c.start << " " << c.count;
    EXPECT_STREQ(r.p, c.expected);
    EXPECT_EQ(so::Allocations().calls, 1);
    // The single allocation is the exact result length plus the NUL, e.g. 4 bytes for "bcd".
    EXPECT_EQ(so::Allocations().last_size, static_cast<long>(std::strlen(c.expected) + 1));
  }
  // SubStr only reads its input.
  EXPECT_STREQ(input, "abcdef");
}

TEST_F(TextEntries, SubStrNullArgumentsGiveNullWithoutAllocating) {
  const auto sub_str = VELMO_ENTRY(SubStr);
  const std::int32_t one = 1;
  EXPECT_EQ(sub_str(nullptr, &one, &one), nullptr);
  EXPECT_EQ(sub_str("abc", nullptr, &one), nullptr);
  EXPECT_EQ(sub_str("abc", &one, nullptr), nullptr);
  EXPECT_EQ(so::Allocations().calls, 0);
}

TEST_F(TextEntries, GetPostfixAllocatesOnceAndGivesNullOnlyForNullArguments) {
  const auto get_postfix = VELMO_ENTRY(GetPostfix);
  {
    so::Result r{get_postfix("abcdef", "abc")};
    ASSERT_NE(r.p, nullptr);
    EXPECT_STREQ(r.p, "def");
    EXPECT_EQ(so::Allocations().calls, 1);
    // Three bytes of "def" plus the NUL.
    EXPECT_EQ(so::Allocations().last_size, 4);
  }
  so::ResetAllocations();
  {
    so::Result r{get_postfix("abc", "abc")};
    ASSERT_NE(r.p, nullptr);
    EXPECT_STREQ(r.p, "");
    EXPECT_EQ(so::Allocations().calls, 1);
    // A prefix equal to the whole text still yields a fresh one-byte empty string, not null.
    EXPECT_EQ(so::Allocations().last_size, 1);
  }
  so::ResetAllocations();
  EXPECT_EQ(get_postfix(nullptr, "a"), nullptr);
  EXPECT_EQ(get_postfix("a", nullptr), nullptr);
  EXPECT_EQ(so::Allocations().calls, 0);
}

TEST_F(TextEntries, NewStringsGiveNullWhenTheAllocatorFails) {
  const auto sub_str = VELMO_ENTRY(SubStr);
  const auto get_postfix = VELMO_ENTRY(GetPostfix);
  const std::int32_t one = 1, two = 2;
  // With the allocator failing from the first request, each function tries exactly once (two calls
  // counted) and returns null.
  so::FailAllocationsAfter(0);
  EXPECT_EQ(sub_str("abc", &one, &two), nullptr);
  EXPECT_EQ(get_postfix("abc", "a"), nullptr);
  EXPECT_EQ(so::Allocations().calls, 2);
}

TEST_F(TextEntries, InPlaceFunctionsReturnTheSameBufferAndStopAtTheNul) {
  struct Case {
    const char* name;
    std::string in, out;  // bytes up to the NUL
  };
  const Case cases[] = {
      {"UpperCase", "ab\xE0\xFF\xF7z", "AB\xC0Y\xF7Z"},
      {"LowerCase", "AB\xC0\xDF\xD7Z", "ab\xE0\xDF\xD7z"},
      {"Koi8ToWin1251", "\xF0\xD2\xC9\xD7\xC5\xD4 1", "\xCF\xF0\xE8\xE2\xE5\xF2 1"},  // Привет
      {"Win1251ToKoi8", "\xCF\xF0\xE8\xE2\xE5\xF2 1", "\xF0\xD2\xC9\xD7\xC5\xD4 1"},
  };
  for (const auto& c : cases) {
    const auto fn = so::Entry<InPlaceFn>(c.name);
    // The bytes after the NUL must not be touched; each of the four would
    // change at least one of them.
    std::string buffer = c.in + '\0' + "ab\xE0\xC1";
    // The bytes from the NUL on, kept to compare after the call.
    const std::string tail = buffer.substr(c.in.size());
    char* const p = buffer.data();
    EXPECT_EQ(fn(p), p) << c.name;
    EXPECT_EQ(std::strlen(p), c.in.size()) << c.name;
    EXPECT_EQ(std::string(p), c.out) << c.name;
    EXPECT_EQ(buffer.substr(c.in.size()), tail) << c.name;
    // Each of the four hands back null for a null input.
    EXPECT_EQ(fn(nullptr), nullptr) << c.name;
  }
  EXPECT_EQ(so::Allocations().calls, 0);
}

}  // namespace
