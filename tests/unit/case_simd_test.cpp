// The in-place walks against their byte tables: the case functions' plain
// and SSE2 paths, and the code-page conversions' sized and word-at-a-time
// NUL-terminated forms. Every byte value at every position and alignment,
// for lengths 0..72; bytes outside the text (before it, and from the NUL on)
// must never be written.
#include "text/case.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cd = velmo::case_detail;

using SpanFn = void (*)(std::span<char>) noexcept;
using StringFn = char* (*)(char*) noexcept;
using ByteFn = unsigned char (*)(unsigned char) noexcept;

struct Path {
  const char* name;
  SpanFn span;
  StringFn string;
  ByteFn table;
  bool sse2;
};

const Path kPaths[] = {
    {"upper plain", cd::UpperCasePlain, cd::UpperCaseStringPlain, cd::UpperByte, false},
    {"lower plain", cd::LowerCasePlain, cd::LowerCaseStringPlain, cd::LowerByte, false},
    {"upper sse2", cd::UpperCaseSse2, cd::UpperCaseStringSse2, cd::UpperByte, true},
    {"lower sse2", cd::LowerCaseSse2, cd::LowerCaseStringSse2, cd::LowerByte, true},
    {"koi8-u to 1251", velmo::Koi8ToWin1251, velmo::Koi8ToWin1251String,
     [](unsigned char b) noexcept { return velmo::kKoi8ToWin1251[b]; }, false},
    {"1251 to koi8-u", velmo::Win1251ToKoi8, velmo::Win1251ToKoi8String,
     [](unsigned char b) noexcept { return velmo::kWin1251ToKoi8[b]; }, false},
};

constexpr std::size_t kMaxLength = 72;  // past four 16-byte blocks at any alignment
constexpr std::size_t kGuard = 32;      // untouched bytes on either side
constexpr char kGuardByte = 'a';        // a letter: either map would change it

bool Runnable(const Path& p) { return !p.sse2 || cd::HaveSse2(); }

// Byte `i` of round `seed`: over the 256 seeds, every position takes every
// value (with `nonzero`, every value 1..255).
unsigned char Pattern(std::size_t seed, std::size_t i, bool nonzero) {
  return nonzero ? static_cast<unsigned char>((seed + i * 7) % 255 + 1)
                 : static_cast<unsigned char>((seed + i * 7) % 256);
}

TEST(CaseSimd, SizedFormEqualsTheTableForEveryByteAtEveryPositionAndAlignment) {
  std::vector<char> buffer(kGuard + 16 + kMaxLength + kGuard);
  for (const Path& path : kPaths) {
    if (!Runnable(path)) continue;
    for (std::size_t align = 0; align < 16; ++align) {
      for (std::size_t length = 0; length <= kMaxLength; ++length) {
        for (std::size_t seed = 0; seed < 256; ++seed) {
          std::memset(buffer.data(), kGuardByte, buffer.size());
          char* text = buffer.data() + kGuard + align;
          for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(Pattern(seed, i, false));
          path.span({text, length});
          for (std::size_t i = 0; i < length; ++i) {
            ASSERT_EQ(static_cast<unsigned char>(text[i]), path.table(Pattern(seed, i, false)))
                << path.name << " align " << align << " length " << length << " at " << i;
          }
          for (std::size_t i = 0; i < buffer.size(); ++i) {
            const bool inside = i >= kGuard + align && i < kGuard + align + length;
            if (!inside) {
              ASSERT_EQ(buffer[i], kGuardByte) << path.name << " wrote outside at " << i;
            }
          }
        }
      }
    }
  }
}

TEST(CaseSimd, StringFormEqualsTheTableAndStopsAtTheNul) {
  std::vector<char> buffer(kGuard + 16 + kMaxLength + 1 + kGuard);
  for (const Path& path : kPaths) {
    if (!Runnable(path)) continue;
    for (std::size_t align = 0; align < 16; ++align) {
      for (std::size_t length = 0; length <= kMaxLength; ++length) {
        for (std::size_t seed = 0; seed < 255; ++seed) {
          std::memset(buffer.data(), kGuardByte, buffer.size());
          char* text = buffer.data() + kGuard + align;
          for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(Pattern(seed, i, true));
          text[length] = '\0';
          ASSERT_EQ(path.string(text), text);
          for (std::size_t i = 0; i < length; ++i) {
            ASSERT_EQ(static_cast<unsigned char>(text[i]), path.table(Pattern(seed, i, true)))
                << path.name << " align " << align << " length " << length << " at " << i;
          }
          ASSERT_EQ(text[length], '\0');
          for (std::size_t i = 0; i < buffer.size(); ++i) {
            const bool inside = i >= kGuard + align && i <= kGuard + align + length;
            if (!inside) {
              ASSERT_EQ(buffer[i], kGuardByte) << path.name << " wrote outside at " << i;
            }
          }
        }
      }
    }
  }
}

// A string in a heap block of exactly its size: the SSE2 walk reads whole
// aligned blocks, which must not trip AddressSanitizer in the sanitizer build
// nor change anything.
TEST(CaseSimd, StringFormOnExactlySizedHeapBlocks) {
  for (const Path& path : kPaths) {
    if (!Runnable(path)) continue;
    for (std::size_t length = 0; length <= kMaxLength; ++length) {
      auto text = std::make_unique<char[]>(length + 1);
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(Pattern(length, i, true));
      text[length] = '\0';
      path.string(text.get());
      for (std::size_t i = 0; i < length; ++i) {
        ASSERT_EQ(static_cast<unsigned char>(text[i]), path.table(Pattern(length, i, true)))
            << path.name << " length " << length;
      }
    }
  }
}

TEST(CaseSimd, TheNamedExamples) {
  for (const Path& path : kPaths) {
    if (!Runnable(path) || (path.table('a') == 'a' && path.table('A') == 'A')) continue;
    const bool upper = path.table('a') == 'A';
    std::string s = upper ? "\xF7\xE0\xFF" : "\xD7\xC0\xDF";
    path.string(s.data());
    EXPECT_EQ(s, upper ? "\xF7\xC0\x59" : "\xD7\xE0\xDF") << path.name;
  }
}

TEST(CaseSimd, PublicFunctionsNullAndEmpty) {
  EXPECT_EQ(velmo::UpperCaseString(nullptr), nullptr);
  EXPECT_EQ(velmo::LowerCaseString(nullptr), nullptr);
  EXPECT_EQ(velmo::Koi8ToWin1251String(nullptr), nullptr);
  EXPECT_EQ(velmo::Win1251ToKoi8String(nullptr), nullptr);
  char empty[] = "";
  EXPECT_EQ(velmo::UpperCaseString(empty), empty);
  EXPECT_EQ(empty[0], '\0');
}

// The first calls may come from several threads at once; each must get a
// working path and the right bytes.
TEST(CaseSimd, SelectionFromManyThreadsAtOnce) {
  constexpr int kThreads = 8;
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &results] {
      std::string s(100 + t, 'x');
      s += "\xFF\xE0 abc";
      velmo::UpperCaseString(s.data());
      velmo::LowerCase({s.data(), 3});
      results[static_cast<std::size_t>(t)] = s;
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[static_cast<std::size_t>(t)], "xxx" + std::string(97 + t, 'X') + "\x59\xC0 ABC");
  }
}

}  // namespace
