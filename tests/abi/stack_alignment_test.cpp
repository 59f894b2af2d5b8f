// Every entry point that takes a string, called with the stack aligned only to
// 4 bytes. The i386 System V rule once asked for 4-byte alignment only, and a
// server built by another compiler, or a hand-written caller, may still call a
// UDF that way. The library's SSE code keeps 16-byte values on the stack, so
// the entry points must not rely on the caller's alignment: they are called
// here through a trampoline that leaves the stack pointer 4, 8 or 12 bytes off
// a 16-byte boundary at the call instruction, with texts long enough to reach
// the 16-byte loops, and the results must be right.
// i386 only: the x86-64 ABI has always asked every caller for a 16-byte
// aligned stack, and the trampoline below is i386 code.
#if defined(__i386__)
#include "abi_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A call through the trampoline: the cdecl function `fn` gets up to three
// pointer-sized arguments (unused ones are passed too and ignored by the
// callee, which is harmless in cdecl: the caller removes them). `esp_at_call`
// receives the stack pointer at the call instruction, so the test can see the
// skew it asked for really happened.
struct SkewedCall {
  const void* fn;
  std::uint32_t skew;
  const void* arg[3];
  std::uint32_t esp_at_call;
};

// Saves esp in edi (callee-saved, and not ebx, which may hold the PIC base),
// aligns esp down to 16, makes room for the arguments, adds the skew, stores
// the arguments and calls. Everything is read through esi, so no operand
// refers to the stack pointer being moved.
std::uint32_t CallSkewed(SkewedCall& call) {
  std::uint32_t result;
  SkewedCall* c = &call;
  asm volatile(
      "movl %%esp, %%edi\n\t"
      "andl $-16, %%esp\n\t"
      "subl $32, %%esp\n\t"
      "addl 4(%%esi), %%esp\n\t"
      "movl 8(%%esi), %%eax\n\t"
      "movl %%eax, (%%esp)\n\t"
      "movl 12(%%esi), %%eax\n\t"
      "movl %%eax, 4(%%esp)\n\t"
      "movl 16(%%esi), %%eax\n\t"
      "movl %%eax, 8(%%esp)\n\t"
      "movl %%esp, 20(%%esi)\n\t"
      "call *(%%esi)\n\t"
      "movl %%edi, %%esp\n\t"
      : "=a"(result), "+S"(c)
      :
      : "ecx", "edx", "edi", "memory", "cc");
  return result;
}
static_assert(offsetof(SkewedCall, skew) == 4 && offsetof(SkewedCall, arg) == 8 &&
                  offsetof(SkewedCall, esp_at_call) == 20,
              "the trampoline reads these offsets");

template <class Fn>
std::uint32_t Call(const char* name, std::uint32_t skew, const void* a = nullptr,
                   const void* b = nullptr, const void* c = nullptr) {
  SkewedCall call{reinterpret_cast<const void*>(so::Entry<Fn>(name)), skew, {a, b, c}, 0};
  const std::uint32_t result = CallSkewed(call);
  EXPECT_EQ(call.esp_at_call % 16, skew) << name;
  return result;
}

char* AsText(std::uint32_t r) { return reinterpret_cast<char*>(static_cast<std::uintptr_t>(r)); }
std::int32_t AsInt(std::uint32_t r) { return static_cast<std::int32_t>(r); }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The entry points' types, from their one declaration.
using TextFn = decltype(&::UpperCase);
using IntOfText = decltype(&::StrLength);
using SubStrFn = decltype(&::SubStr);
using PostfixFn = decltype(&::GetPostfix);
using ItemFn = decltype(&::GetCommaText);
using IncludeFn = decltype(&::IsInclude);
using KeyFn = decltype(&::IsKeyGenInStr);

class StackAlignment : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override { so::ResetAllocations(); }
  void TearDown() override { so::ResetAllocations(); }
};

TEST_P(StackAlignment, InPlaceTextFunctions) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  // 20 repeats: well over the 16-byte blocks, with a tail that is not a
  // whole block.
  const Case cases[] = {
      {"UpperCase", Repeat("ab\xE0\xFF\xF7z ", 20), Repeat("AB\xC0Y\xF7Z ", 20)},
      {"LowerCase", Repeat("AB\xC0\xDF\xD7Z ", 20), Repeat("ab\xE0\xDF\xD7z ", 20)},
      {"Koi8ToWin1251", Repeat("\xF0\xD2\xC9\xD7\xC5\xD4 1", 20),
       Repeat("\xCF\xF0\xE8\xE2\xE5\xF2 1", 20)},
      {"Win1251ToKoi8", Repeat("\xCF\xF0\xE8\xE2\xE5\xF2 1", 20),
       Repeat("\xF0\xD2\xC9\xD7\xC5\xD4 1", 20)},
  };
  for (const auto& c : cases) {
    std::string buffer = c.in;
    char* const p = buffer.data();
    EXPECT_EQ(AsText(Call<TextFn>(c.name, GetParam(), p)), p) << c.name;
    EXPECT_EQ(buffer, c.out) << c.name;
  }
}

TEST_P(StackAlignment, TextFunctionsWithNewResults) {
  const std::string text = Repeat("0123456789abcdefghij", 6);  // 120 bytes
  EXPECT_EQ(AsInt(Call<IntOfText>("StrLength", GetParam(), text.c_str())), 120);

  const std::int32_t start = 5, count = 100;
  {
    so::Result r{AsText(Call<SubStrFn>("SubStr", GetParam(), text.c_str(), &start, &count))};
    ASSERT_NE(r.p, nullptr);
    EXPECT_EQ(std::string(r.p), text.substr(4, 100));
  }
  {
    const std::string prefix = text.substr(0, 40);
    so::Result r{AsText(Call<PostfixFn>("GetPostfix", GetParam(), text.c_str(), prefix.c_str()))};
    ASSERT_NE(r.p, nullptr);
    EXPECT_EQ(std::string(r.p), text.substr(40));
  }
}

TEST_P(StackAlignment, CommaListFunctions) {
  // Items longer than 16 bytes, so the list scan takes its 16-byte path.
  std::string list;
  for (int i = 0; i < 8; ++i) {
    if (i > 0) list += ", ";
    list.append("item_number_").append(std::to_string(i)).append("_of_a_long_list");
  }
  const std::int32_t six = 6;
  {
    so::Result r{AsText(Call<ItemFn>("GetCommaText", GetParam(), list.c_str(), &six))};
    ASSERT_NE(r.p, nullptr);
    EXPECT_STREQ(r.p, "item_number_6_of_a_long_list");
  }
  EXPECT_EQ(AsInt(Call<IncludeFn>("IsInclude", GetParam(), "item_number_7_of_a_long_list",
                                  list.c_str())),
            1);
  EXPECT_EQ(AsInt(Call<IncludeFn>("IsInclude", GetParam(), "item_number_8_of_a_long_list",
                                  list.c_str())),
            0);

  const std::string keys =
      "1, 5-7, 100000000-199999999, 300000000-399999999, 500000000-599999999, 40-44, 900";
  const std::int32_t key = 42, other = 45;
  EXPECT_EQ(AsInt(Call<KeyFn>("IsKeyGenInStr", GetParam(), keys.c_str(), &key)), 1);
  EXPECT_EQ(AsInt(Call<KeyFn>("IsKeyGenInStr", GetParam(), keys.c_str(), &other)), 0);
}

TEST_P(StackAlignment, KeywordKeyAndPassword) {
  EXPECT_EQ(AsInt(Call<IntOfText>("BIN_BIT", GetParam(), "KCID")), 2);
  EXPECT_EQ(AsInt(Call<IntOfText>("GetKeyGen", GetParam(), "x0121234999")), 127);
  std::string buffer = Repeat("ABCDEFGHIJ", 12);
  char* const p = buffer.data();
  EXPECT_EQ(AsText(Call<TextFn>("YieldPassword", GetParam(), p)), p);
  EXPECT_STREQ(p, "mivt");
  EXPECT_EQ(buffer.substr(5), Repeat("ABCDEFGHIJ", 12).substr(5));
  EXPECT_EQ(so::Allocations().calls, 0);
}

// Skew 0 is the aligned call every i386 compiler makes today; 4, 8 and 12 are
// the alignments a 4-byte-aligned caller can leave.
INSTANTIATE_TEST_SUITE_P(Skews, StackAlignment, ::testing::Values(0u, 4u, 8u, 12u),
                         [](const auto& test_info) { return "Skew" + std::to_string(test_info.param); });

}  // namespace

#endif  // defined(__i386__)
