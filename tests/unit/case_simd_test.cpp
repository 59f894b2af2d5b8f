// The in-place walks against their byte tables: the case functions' plain
// and SSE2 paths, and the code-page conversions' plain, SSSE3 and AVX-512
// paths (each in its sized and NUL-terminated form). Every byte value at
// every position and alignment, for lengths 0..72, and across 64-byte blocks
// at every alignment 0..63; bytes outside the text (before it, and from the
// NUL on) must never be written.
#include "text/case.h"
#include "text/codepage.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace cd = velmo::case_detail;
namespace pd = velmo::codepage_detail;

using SpanFn = void (*)(std::span<char>) noexcept;
using StringFn = char* (*)(char*) noexcept;
using ByteFn = unsigned char (*)(unsigned char) noexcept;

struct Path {
  const char* name;
  SpanFn span;
  StringFn string;
  ByteFn table;
  bool (*available)() noexcept;  // null: runs everywhere
};

unsigned char Koi8ToWin1251Byte(unsigned char b) noexcept { return velmo::kKoi8ToWin1251[b]; }
unsigned char Win1251ToKoi8Byte(unsigned char b) noexcept { return velmo::kWin1251ToKoi8[b]; }

const Path kPaths[] = {
    {"upper plain", cd::UpperCasePlain, cd::UpperCaseStringPlain, cd::UpperByte, nullptr},
    {"lower plain", cd::LowerCasePlain, cd::LowerCaseStringPlain, cd::LowerByte, nullptr},
    {"upper sse2", cd::UpperCaseSse2, cd::UpperCaseStringSse2, cd::UpperByte, cd::HaveSse2},
    {"lower sse2", cd::LowerCaseSse2, cd::LowerCaseStringSse2, cd::LowerByte, cd::HaveSse2},
    {"koi8-u to 1251 plain", pd::Koi8ToWin1251Plain, pd::Koi8ToWin1251StringPlain,
     Koi8ToWin1251Byte, nullptr},
    {"1251 to koi8-u plain", pd::Win1251ToKoi8Plain, pd::Win1251ToKoi8StringPlain,
     Win1251ToKoi8Byte, nullptr},
    {"koi8-u to 1251 ssse3", pd::Koi8ToWin1251Ssse3, pd::Koi8ToWin1251StringSsse3,
     Koi8ToWin1251Byte, pd::HaveSsse3},
    {"1251 to koi8-u ssse3", pd::Win1251ToKoi8Ssse3, pd::Win1251ToKoi8StringSsse3,
     Win1251ToKoi8Byte, pd::HaveSsse3},
    {"koi8-u to 1251 avx512", pd::Koi8ToWin1251Avx512, pd::Koi8ToWin1251StringAvx512,
     Koi8ToWin1251Byte, pd::HaveAvx512Vbmi},
    {"1251 to koi8-u avx512", pd::Win1251ToKoi8Avx512, pd::Win1251ToKoi8StringAvx512,
     Win1251ToKoi8Byte, pd::HaveAvx512Vbmi},
};

constexpr std::size_t kMaxLength = 72;  // past four 16-byte blocks at any alignment
constexpr std::size_t kGuard = 32;      // untouched bytes on either side

bool Runnable(const Path& p) {
  return p.available == nullptr || p.available();
}

// The byte the bytes around a text are filled with: one the path's table
// changes ('a' for the case maps, a Cyrillic letter for the code pages), so
// that a converted block stored over them would show.
char GuardByteOf(const Path& p) {
  for (const unsigned char b : {static_cast<unsigned char>('a'), static_cast<unsigned char>(0xC1)}) {
    if (p.table(b) != b) return static_cast<char>(b);
  }
  return 'a';
}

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
    const char guard_byte = GuardByteOf(path);
    for (std::size_t align = 0; align < 16; ++align) {
      for (std::size_t length = 0; length <= kMaxLength; ++length) {
        for (std::size_t seed = 0; seed < 256; ++seed) {
          std::memset(buffer.data(), guard_byte, buffer.size());
          char* text = buffer.data() + kGuard + align;
          for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(Pattern(seed, i, false));
          path.span({text, length});
          for (std::size_t i = 0; i < length; ++i) {
            ASSERT_EQ(static_cast<unsigned char>(text[i]), path.table(Pattern(seed, i, false)))
                << path.name << " align " << align << " length " << length << " at " << i;
          }
          for (std::size_t i = 0; i < buffer.size(); ++i) {
            const bool inside = i >= kGuard + align && i < kGuard + align + length;
            if (!inside) {
              ASSERT_EQ(buffer[i], guard_byte) << path.name << " wrote outside at " << i;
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
    const char guard_byte = GuardByteOf(path);
    for (std::size_t align = 0; align < 16; ++align) {
      for (std::size_t length = 0; length <= kMaxLength; ++length) {
        for (std::size_t seed = 0; seed < 255; ++seed) {
          std::memset(buffer.data(), guard_byte, buffer.size());
          char* text = buffer.data() + kGuard + align;
          for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(Pattern(seed, i, true));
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
              ASSERT_EQ(buffer[i], guard_byte) << path.name << " wrote outside at " << i;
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
      for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(Pattern(length, i, true));
      text[length] = '\0';
      path.string(text.get());
      for (std::size_t i = 0; i < length; ++i) {
        ASSERT_EQ(static_cast<unsigned char>(text[i]), path.table(Pattern(length, i, true)))
            << path.name << " length " << length;
      }
    }
  }
}

// A string whose NUL is the last byte before a page that cannot be read: the
// NUL-terminated forms must not load anything past the NUL's page.
TEST(CaseSimd, StringFormNeverReadsPastTheNulsPage) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* const first = static_cast<char*>(map);
  ASSERT_EQ(mprotect(first + page, page, PROT_NONE), 0);
  for (const Path& path : kPaths) {
    if (!Runnable(path)) continue;
    for (std::size_t length = 0; length <= kMaxLength; ++length) {
      char* text = first + page - 1 - length;
      for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(Pattern(length, i, true));
      text[length] = '\0';
      path.string(text);
      for (std::size_t i = 0; i < length; ++i) {
        ASSERT_EQ(static_cast<unsigned char>(text[i]), path.table(Pattern(length, i, true)))
            << path.name << " length " << length;
      }
    }
  }
  munmap(map, 2 * page);
}

// ---- Across 64-byte blocks ---------------------------------------------------
//
// The AVX-512 walks work on 64-byte blocks (the NUL-terminated form on aligned
// ones, from the boundary at or below the text's start), so these tests place
// texts at every alignment 0..63 against a 64-byte boundary, over three
// blocks and more. The bytes around the text hold a byte the path's table
// changes; the whole buffer is compared with what it must hold.

constexpr std::size_t kBlock = 64;
constexpr std::size_t kWideLength = 3 * kBlock + 8;  // past four blocks at some alignments

struct alignas(64) WideBuffer {
  char bytes[kBlock + kBlock + kWideLength + 1 + kBlock];
};

// Fills `buffer` with the path's guard byte and the text at `text`, runs one
// form of the path, and returns the first byte of the buffer that differs
// from what it must hold (the table's byte inside the text, the guard
// elsewhere, the NUL kept), or -1.
long RunAndCompare(const Path& path, WideBuffer& buffer, std::size_t offset,
                   const std::vector<unsigned char>& source, bool nul_terminated) {
  static WideBuffer expected;
  const char guard_byte = GuardByteOf(path);
  std::memset(buffer.bytes, guard_byte, sizeof buffer.bytes);
  std::memset(expected.bytes, guard_byte, sizeof expected.bytes);
  char* text = buffer.bytes + offset;
  for (std::size_t i = 0; i < source.size(); ++i) {
    text[i] = static_cast<char>(source[i]);
    expected.bytes[offset + i] = static_cast<char>(path.table(source[i]));
  }
  if (nul_terminated) {
    text[source.size()] = '\0';
    expected.bytes[offset + source.size()] = '\0';
    if (path.string(text) != text) return static_cast<long>(offset);
  } else {
    path.span({text, source.size()});
  }
  for (std::size_t i = 0; i < sizeof buffer.bytes; ++i) {
    if (buffer.bytes[i] != expected.bytes[i]) return static_cast<long>(i);
  }
  return -1;
}

// Every length 0..kWideLength at every alignment 0..63: the NUL (or the end)
// at every offset of a block, in the text's first block and in later ones.
// Bytes before the text in its first block and from the NUL on stay as they
// were.
TEST(CaseSimd, EveryLengthAtEveryAlignmentToA64ByteBlock) {
  WideBuffer buffer;
  std::vector<unsigned char> source;
  for (const Path& path : kPaths) {
    if (!Runnable(path)) continue;
    for (std::size_t align = 0; align < kBlock; ++align) {
      for (std::size_t length = 0; length <= kWideLength; ++length) {
        for (std::size_t seed = 0; seed < 3; ++seed) {
          source.resize(length);
          for (std::size_t i = 0; i < length; ++i) source[i] = Pattern(seed * 85, i, true);
          for (const bool nul_terminated : {false, true}) {
            const long wrong = RunAndCompare(path, buffer, kBlock + align, source, nul_terminated);
            ASSERT_EQ(wrong, -1) << path.name << (nul_terminated ? " string" : " sized")
                                 << " align " << align << " length " << length << " seed "
                                 << seed;
          }
        }
      }
    }
  }
}

// Every byte value at every offset of the blocks at every alignment 0..63
// (the NUL-terminated form: every value but 0).
TEST(CaseSimd, EveryByteValueAtEveryOffsetOf64ByteBlocks) {
  WideBuffer buffer;
  std::vector<unsigned char> source(kWideLength);
  for (const Path& path : kPaths) {
    if (!Runnable(path)) continue;
    for (std::size_t align = 0; align < kBlock; ++align) {
      for (const bool nul_terminated : {false, true}) {
        for (std::size_t seed = 0; seed < 256; ++seed) {
          for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = Pattern(seed, i, nul_terminated);
          const long wrong = RunAndCompare(path, buffer, kBlock + align, source, nul_terminated);
          ASSERT_EQ(wrong, -1) << path.name << (nul_terminated ? " string" : " sized")
                               << " align " << align << " seed " << seed;
        }
      }
    }
  }
}

// Texts between two pages that cannot be touched: ending right before the
// second (the NUL-terminated form's NUL as the page's last byte; the sized
// form's last byte there, with no NUL), and starting right after the first.
// No form may load or store anything on either guard page.
TEST(CaseSimd, TextsBetweenGuardPages) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* const before = static_cast<char*>(map);
  char* const middle = before + page;
  ASSERT_EQ(mprotect(before, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(middle + page, page, PROT_NONE), 0);
  for (const Path& path : kPaths) {
    if (!Runnable(path)) continue;
    for (std::size_t length = 0; length <= kWideLength; ++length) {
      for (const bool nul_terminated : {false, true}) {
        for (const bool at_end : {false, true}) {
          char* text = at_end ? middle + page - length - (nul_terminated ? 1 : 0) : middle;
          for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(Pattern(length, i, true));
          if (nul_terminated) {
            text[length] = '\0';
            path.string(text);
          } else {
            path.span({text, length});
          }
          for (std::size_t i = 0; i < length; ++i) {
            ASSERT_EQ(static_cast<unsigned char>(text[i]), path.table(Pattern(length, i, true)))
                << path.name << " length " << length << (at_end ? " at the end" : " at the start");
          }
          if (nul_terminated) {
            ASSERT_EQ(text[length], '\0');
          }
        }
      }
    }
  }
  munmap(map, 3 * page);
}

// Long texts of ASCII runs (which the vector walks skip whole) between runs of
// high bytes, every run of a random length, at every alignment; both forms.
TEST(CaseSimd, LongTextsOfMixedRuns) {
  std::mt19937 random(7);
  std::vector<unsigned char> source;
  while (source.size() < 5000) {
    const bool ascii = random() % 2 == 0;
    const std::size_t run = random() % 80;
    for (std::size_t i = 0; i < run; ++i) {
      source.push_back(
          static_cast<unsigned char>(ascii ? 1 + random() % 127 : 0x80 + random() % 128));
    }
  }
  std::vector<char> buffer(kGuard + 16 + source.size() + 1 + kGuard);
  for (const Path& path : kPaths) {
    if (!Runnable(path)) continue;
    const char guard_byte = GuardByteOf(path);
    for (std::size_t align = 0; align < 16; ++align) {
      for (const bool nul_terminated : {false, true}) {
        std::memset(buffer.data(), guard_byte, buffer.size());
        char* text = buffer.data() + kGuard + align;
        std::memcpy(text, source.data(), source.size());
        if (nul_terminated) {
          text[source.size()] = '\0';
          path.string(text);
        } else {
          path.span({text, source.size()});
        }
        for (std::size_t i = 0; i < source.size(); ++i) {
          ASSERT_EQ(static_cast<unsigned char>(text[i]), path.table(source[i]))
              << path.name << " align " << align << " at " << i;
        }
        for (std::size_t i = 0; i < buffer.size(); ++i) {
          const bool inside =
              i >= kGuard + align && i < kGuard + align + source.size() + (nul_terminated ? 1 : 0);
          if (!inside) {
            ASSERT_EQ(buffer[i], guard_byte) << path.name << " wrote outside at " << i;
          }
        }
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
    EXPECT_EQ(results[static_cast<std::size_t>(t)],
              "xxx" + std::string(97 + t, 'X') + "\x59\xC0 ABC");
  }
}

// The very first code-page calls of a process, from eight threads at once:
// run in a fresh child process (the "threadsafe" death-test style starts the
// test binary again for this test alone), so the one-time path selection has
// not happened yet. The child exits 0 only when every thread got the table's
// bytes from both conversions in both forms.
TEST(CaseSimd, CodePageSelectionOnTheFirstCallsFromManyThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        std::atomic<bool> all_right{true};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
          threads.emplace_back([t, &ready, &all_right] {
            std::string source;
            for (int i = 0; i < 200 + t; ++i)
              source += static_cast<char>(i % 2 ? 0x80 + (i * 37 + t) % 128 : 'a' + i % 26);
            std::string koi8 = source, win = source, koi8_sized = source, win_sized = source;
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
            }
            velmo::Koi8ToWin1251String(koi8.data());
            velmo::Win1251ToKoi8String(win.data());
            velmo::Koi8ToWin1251({koi8_sized.data(), koi8_sized.size()});
            velmo::Win1251ToKoi8({win_sized.data(), win_sized.size()});
            for (std::size_t i = 0; i < source.size(); ++i) {
              const auto b = static_cast<unsigned char>(source[i]);
              if (static_cast<unsigned char>(koi8[i]) != velmo::kKoi8ToWin1251[b] ||
                  static_cast<unsigned char>(koi8_sized[i]) != velmo::kKoi8ToWin1251[b] ||
                  static_cast<unsigned char>(win[i]) != velmo::kWin1251ToKoi8[b] ||
                  static_cast<unsigned char>(win_sized[i]) != velmo::kWin1251ToKoi8[b]) {
                all_right = false;
              }
            }
          });
        }
        for (auto& th : threads) th.join();
        std::_Exit(all_right ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
