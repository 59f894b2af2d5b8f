// Comma-list entry points called as the server calls them: texts as char*,
// integers by reference, integer results by value, an item as a new buffer
// from ib_util_malloc of exactly length + 1 bytes (or a null pointer and no
// allocation at all).
#include "abi_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using ItemFn = decltype(&::GetCommaText);
using IncludeFn = decltype(&::IsInclude);
using KeyFn = decltype(&::IsKeyGenInStr);

class CommaListEntries : public ::testing::Test {
 protected:
  void SetUp() override { so::ResetAllocations(); }
  void TearDown() override { so::ResetAllocations(); }
  const ItemFn get_comma_text = VELMO_ENTRY(GetCommaText);
  const IncludeFn is_include = VELMO_ENTRY(IsInclude);
  const KeyFn is_key_gen_in_str = VELMO_ENTRY(IsKeyGenInStr);
};

TEST_F(CommaListEntries, ItemIsOneBufferOfLengthPlusOne) {
  const std::int32_t one = 1, zero = 0;
  {
    so::Result r(get_comma_text("a, bcd ,e", &one));
    ASSERT_NE(r.p, nullptr);
    EXPECT_STREQ(r.p, "bcd");
    EXPECT_EQ(so::Allocations().calls, 1);
    EXPECT_EQ(so::Allocations().last_size, 4);
  }
  {
    so::Result r(get_comma_text("\"x\"\"y, z\"", &zero));
    ASSERT_NE(r.p, nullptr);
    EXPECT_STREQ(r.p, "x\"y, z");
    EXPECT_EQ(so::Allocations().calls, 2);
    EXPECT_EQ(so::Allocations().last_size, 7);
  }
}

TEST_F(CommaListEntries, NoItemGivesNullWithoutAllocating) {
  const std::int32_t one = 1, three = 3, minus_one = -1, zero = 0;
  EXPECT_EQ(get_comma_text("a,,c", &one), nullptr);  // empty item
  EXPECT_EQ(get_comma_text("a,,c", &three), nullptr);
  EXPECT_EQ(get_comma_text("a,,c", &minus_one), nullptr);
  EXPECT_EQ(get_comma_text("", &zero), nullptr);
  EXPECT_EQ(get_comma_text(nullptr, &zero), nullptr);  // a null list has no items
  EXPECT_EQ(get_comma_text("a", nullptr), nullptr);    // no index: nothing is read
  EXPECT_EQ(so::Allocations().calls, 0);
}

TEST_F(CommaListEntries, AllocatorFailureGivesNull) {
  const std::int32_t zero = 0;
  so::FailAllocationsAfter(0);
  EXPECT_EQ(get_comma_text("abc", &zero), nullptr);
  EXPECT_EQ(get_comma_text("\"a\"\"b\"", &zero), nullptr);
  EXPECT_EQ(so::Allocations().calls, 2);
}

TEST_F(CommaListEntries, MembershipTakesNeedleFirst) {
  EXPECT_EQ(is_include("5", "1, 3, 5"), 1);
  EXPECT_EQ(is_include("1, 3, 5", "5"), 0);
  EXPECT_EQ(is_include("", "a,,b"), 1);
  EXPECT_EQ(is_include(nullptr, "a,,b"), 0);
  EXPECT_EQ(is_include("", nullptr), 0);
  EXPECT_EQ(so::Allocations().calls, 0);
}

TEST_F(CommaListEntries, KeyIsReadByReference) {
  const std::int32_t six = 6, eight = 8, zero = 0, minus_one = -1;
  EXPECT_EQ(is_key_gen_in_str("1,5-7,10", &six), 1);
  EXPECT_EQ(is_key_gen_in_str("1,5-7,10", &eight), 0);
  EXPECT_EQ(is_key_gen_in_str("$FFFFFFFF", &minus_one), 1);
  EXPECT_EQ(is_key_gen_in_str(nullptr, &zero), 1);  // a null list reads as 0
  EXPECT_EQ(is_key_gen_in_str("0", nullptr), 0);    // no key: nothing is read
  EXPECT_EQ(so::Allocations().calls, 0);
}

}  // namespace
