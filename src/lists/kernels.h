// The vector kernels of the comma-list functions, one file per instruction
// set, each compiled with that set's flags (src/lists/CMakeLists.txt):
//   kernels_sse2.cpp         -msse2           ItemEndSse2, IncludeSearchSse2, CountStartsSse2,
//                                             NumberSearchSse2
//   kernels_sse2_popcnt.cpp  -msse2 -mpopcnt  CountStartsSse2Popcnt
//   kernels_avx2.cpp         -mavx2 -mpopcnt  IncludeSearchAvx2, CountStartsAvx2,
//                                             NumberSearchAvx2
// The rule, the plain paths and the choice of a kernel at run time are in
// lists/split.cpp and lists/lookups.cpp, compiled for the plain processor;
// they call a kernel only where cpu::Supported() reports its instruction set.
//
// Why the kernels are kept apart like this: a file compiled with -mavx2 builds
// every inline function it uses with AVX2, and emits those it does not inline
// as weak copies that the linker may pick for the whole library, the plain
// path included, which would then stop with an illegal instruction on an older
// processor. So the kernel files, and the headers they include (this one,
// lists/list_bytes.h, lists/include_search.h, lists/list_blocks.h,
// lists/list_blocks_sse2.h, lists/number_blocks.h), use no C++ standard library type
// or inline function and never include split.h or lookups.h: a kernel takes
// raw pointers and sizes and answers with numbers and out-parameters.
// Everything a kernel file defines is in namespace velmo::kernels, and the
// helpers shared between kernel files have internal linkage, so that each file
// has its own copy built with its own instruction set. Kernels are leaf
// functions: where a kernel cannot answer it says so, and the rule side that
// called it takes the plain path. Each call of a kernel is one call from the
// rule side (the cursor, GetCommaTextOn, the inline IsIncludeSse2 and
// IsIncludeAvx2 of lists/lookups.h): on i386 every further frame in between
// costs its stack realignment and register saves, a few nanoseconds a call.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo::kernels {

// The bytes a block of each kernel reads.
inline constexpr std::size_t kSse2Block = 16;
inline constexpr std::size_t kAvx2Block = 32;

// ---- The cursor (lists/split.h) ---------------------------------------------

// The end of an unquoted item whose bytes begin at `p` (p <= n): the position
// of the first comma or blank at or after `p`, or `n`; the answer of
// split_detail::PlainItemEnd. 16 bytes at a time while 16 bytes remain (loads
// stay within s[p..n)), then byte by byte. The cursor calls it for every long
// item, so it answers whole: one call, no second one for the last bytes.
std::size_t ItemEndSse2(const char* s, std::size_t p, std::size_t n) noexcept;

// ---- GetCommaText (lists/lookups.cpp) -----------------------------------------

// Counts item starts in s[0..n) from `start`, the start of item `item`
// (<= index), 32 bytes at a time, on bit masks of the bytes, quoted items
// included (lists/list_blocks.h says how). Answers
inline constexpr int kCountFound = 0;    // `start` is the start of item `index`
inline constexpr int kCountNoItem = 1;   // the list has no item `index`, or it is the
                                         // empty last item: the answer is empty
inline constexpr int kCountStopped = 2;  // a quote inside an unquoted item: `start` and
                                         // `item` are the last start counted before its
                                         // block (it may be the one given); the cursor
                                         // goes on from there
// The same count three ways: SSE2 alone, SSE2 and POPCNT, AVX2 and POPCNT.
int CountStartsSse2(const char* s, std::size_t n, std::size_t& start, std::int32_t& item,
                    std::int32_t index) noexcept;
int CountStartsSse2Popcnt(const char* s, std::size_t n, std::size_t& start, std::int32_t& item,
                          std::int32_t index) noexcept;
int CountStartsAvx2(const char* s, std::size_t n, std::size_t& start, std::int32_t& item,
                    std::int32_t index) noexcept;

// ---- IsInclude (lists/lookups.cpp) --------------------------------------------

// The IN_LIST byte search: IsInclude's answer for the needle needle[0..m) and
// the list s[0..n), 1 or 0, or one of these where the search does not answer
// (lists/include_search.h says which cases those are and why the answer is
// the walk's):
inline constexpr int kIncludeWalk = -1;      // the item walk answers (a quote inside an
                                             // unquoted item, a needle with a quote or a
                                             // stop byte in a list with quotes, or the
                                             // empty needle)
inline constexpr int kIncludeTooShort = -2;  // fewer than one block of positions: a narrower
                                             // search, or the walk, answers
int IncludeSearchSse2(const char* needle, std::size_t m, const char* s, std::size_t n) noexcept;
int IncludeSearchAvx2(const char* needle, std::size_t m, const char* s, std::size_t n) noexcept;

// ---- IsKeyGenInStr (lists/lookups.cpp) ---------------------------------------

// Whether a key above 0, whose decimal digits are key[0..len) (len 1..10,
// no leading zero), is one of the plain numbers or lies in one of the plain
// ranges of s[0..n) from `pos` on, 32 bytes at a time (lists/number_blocks.h
// says which items are plain and why the answer is the rule's). `pos` stands
// where an item starts, or at a blank or comma. Answers
inline constexpr int kNumbersNone = 0;     // no item from `pos` to the end holds the key
inline constexpr int kNumbersFound = 1;    // an item holds it
inline constexpr int kNumbersStopped = 2;  // no plain item before `pos` holds it, and an
                                           // item that is not plain starts at `pos`: the
                                           // rule side reads it, then calls again after it
int NumberSearchSse2(const char* s, std::size_t n, std::size_t& pos, const char* key,
                     std::size_t len) noexcept;
int NumberSearchAvx2(const char* s, std::size_t n, std::size_t& pos, const char* key,
                     std::size_t len) noexcept;

}  // namespace velmo::kernels
