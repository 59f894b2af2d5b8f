// The IN_LIST byte search, one template for every block width. A kernel file
// instantiates it with a small traits struct of its instruction set:
//   using Vec = ...;                        the vector type
//   static constexpr std::size_t kBlock;    the bytes of one load
//   Vec Load(const char*)                   unaligned load of kBlock bytes
//   Vec Splat(char)                         the byte in every lane
//   Vec Equal(Vec, Vec)                     0xFF in the lanes where the bytes agree
//   std::uint32_t MoveMask(Vec)             bit j for lane j's top bit
// (kernels_sse2.cpp: 16 bytes, kernels_avx2.cpp: 32 bytes). The masks are
// combined with the compilers' & and | on vector types.
//
// Why a byte search gives the same answer as the item walk, for a list with no
// double quote (0x22) anywhere. Without a quote the cursor reads no quoted
// item, so every item it gives is unquoted and is cut by one test: a "stop"
// byte is a blank (0x01..0x20) or a comma. The cursor starts an item only
// after the start of the text, a consumed comma or blanks, and it then takes
// every byte up to the next stop byte or the end. So its non-empty items are
// exactly the maximal runs of bytes that are not stop bytes, each taken once;
// every other item is empty. Hence, for a needle of m >= 1 bytes:
//   - a needle that holds a stop byte or a quote equals no item: the answer
//     is 0;
//   - otherwise the needle equals an item exactly when it stands in the list
//     at a position i with i == 0 or list[i - 1] a stop byte, and with
//     i + m == size or list[i + m] a stop byte: such an occurrence holds no
//     stop byte (the needle holds none), so it is a maximal run, an item; and
//     an item equal to the needle is such an occurrence.
// The empty needle asks about empty items, which this does not see: it is
// answered by the walk, as is every list that holds a quote or is too short
// for one block.
//
// The search: like the common SIMD substring search, it compares a block of
// 16 or 32 positions with the needle's first byte and, m - 2 and m - 1 bytes
// further on, with its last two bytes; a position where all agree is a
// candidate (one per item ending alike: a third byte makes numbered items,
// "item0041", "item0049", rare candidates), checked
// with its two boundaries first and then memcmp. The same block is tested for
// a quote, before any of its candidates: a quote sends the whole call to the
// walk. An answer of 1 found before that is still the walk's answer: when the
// candidate at i was confirmed, no quote stood in the bytes before the block's
// end, and the bytes list[i .. i + m] (the needle and a stop byte) hold none
// either; the walk reads list[0 .. i + m] without looking further, finds the
// same maximal runs there, and so reaches the item at i, which equals the
// needle, whatever follows.
//
// Loads stay within the list: the main loop runs while both loads of a block
// fit, then the bytes left are tested for a quote with memchr and the last
// positions searched with one block that ends at the list's end (overlapping
// the block before it; positions already searched are masked off).
//
// Each candidate costs its two boundary tests and, only when both hold, a
// memcmp of at most m bytes. A candidate that passes the first boundary test
// starts a run of the list; as the needle holds no stop byte, memcmp differs
// at the latest at the run's end, so all memcmps together read each byte of
// the list at most about once: the search stays linear.
//
// Like every header a kernel file includes, this one calls the C library's
// memchr and memcmp and uses nothing of the C++ standard library
// (lists/kernels.h says why).
#pragma once

#include "lists/kernels.h"
#include "lists/list_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmo::kernels {
// Unnamed: each kernel file that includes this header has its own copy of
// every function here, built with its own instruction set. A shared copy, weak
// and external, could be one built for AVX2 that the linker picks for the SSE2
// search as well.
namespace {

// A stop byte: a comma or a blank, the bytes that end an unquoted item (also
// the byte walk at the end of ItemEndSse2).
inline bool EndsItem(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  return (b >= list_bytes::kFirstBlank && b <= list_bytes::kLastBlank) || c == list_bytes::kComma;
}

// Whether the needle (m >= 1 bytes, no stop byte) stands at position i of the
// list (i + m <= n) as a whole item: boundaries first, then the bytes.
inline bool ItemAt(const char* s, std::size_t n, std::size_t i, const char* needle,
                   std::size_t m) noexcept {
  return (i == 0 || EndsItem(s[i - 1])) && (i + m == n || EndsItem(s[i + m])) &&
         std::memcmp(s + i, needle, m) == 0;
}

// Checks the candidates of a block: bit j of `mask` set for position k + j.
inline bool AnyItemAt(const char* s, std::size_t n, std::size_t k, std::uint32_t mask,
                      const char* needle, std::size_t m) noexcept {
  while (mask != 0) {
    if (ItemAt(s, n, k + static_cast<std::size_t>(__builtin_ctz(mask)), needle, m)) {
      return true;
    }
    mask &= mask - 1;
  }
  return false;
}

// The tail after the main loop, which stopped at position k (k > n - m + 1 -
// block): the bytes from k on are tested for a quote, then the positions
// k..n-m are searched with the candidate mask `last_block` computed for the
// block that starts at n - m + 1 - block. Returns 1, 0, or kIncludeWalk.
inline int Tail(const char* s, std::size_t n, std::size_t k, std::size_t block,
                std::uint32_t last_block, const char* needle, std::size_t m) noexcept {
  if (k < n && std::memchr(s + k, list_bytes::kQuote, n - k) != nullptr) {
    return kIncludeWalk;
  }
  if (k > n - m) {
    return 0;  // every position was searched
  }
  const std::size_t start = n - m + 1 - block;  // < k, and k - start < block
  const std::uint32_t mask = last_block & (~std::uint32_t{0} << (k - start));
  return AnyItemAt(s, n, start, mask, needle, m) ? 1 : 0;
}

// The needle's byte tested besides its first and last: the one before the
// last (items often differ only in their last bytes: "item0041", "item0049"),
// or the first for a one-byte needle.
constexpr std::size_t BeforeLast(std::size_t m) noexcept { return m >= 2 ? m - 2 : 0; }

// The candidates of the block of positions starting at `p`: bytes of
// p[0..kBlock) equal to the needle's first byte where p[m - 2 ..] and
// p[m - 1 ..] hold its last two bytes. `head` gets the block's own bytes, for
// the quote test.
template <class Isa>
[[gnu::always_inline]] inline typename Isa::Vec Candidates(const char* p, std::size_t m,
                                                           typename Isa::Vec first,
                                                           typename Isa::Vec before_last,
                                                           typename Isa::Vec last,
                                                           typename Isa::Vec& head) noexcept {
  head = Isa::Load(p);
  const typename Isa::Vec tail = Isa::Load(p + m - 1);
  const typename Isa::Vec near_tail = Isa::Load(p + BeforeLast(m));
  return Isa::Equal(head, first) & Isa::Equal(tail, last) & Isa::Equal(near_tail, before_last);
}

// The search itself (lists/kernels.h, IncludeSearchSse2): IsInclude's answer
// for needle[0..m) and s[0..n), 1 or 0, or kIncludeWalk for the walk, or
// kIncludeTooShort when the list has fewer than one block of positions. The
// cases it does not search are sorted out first, by the reasoning above.
template <class Isa>
int IncludeSearch(const char* needle, std::size_t m, const char* s, std::size_t n) noexcept {
  using Vec = typename Isa::Vec;
  constexpr std::size_t kBlock = Isa::kBlock;
  static_assert(kBlock == sizeof(Vec) && kBlock <= 32, "one load a block; the masks hold 32 bits");
  if (m == 0) {
    return kIncludeWalk;  // empty items need the walk
  }
  if (m > n) {
    return 0;  // an item's bytes are a part of the list's
  }
  for (std::size_t i = 0; i < m; ++i) {
    if (EndsItem(needle[i]) || needle[i] == list_bytes::kQuote) {
      // No item of a quote-free list holds such a byte; a list with a quote
      // goes to the walk.
      return std::memchr(s, list_bytes::kQuote, n) == nullptr ? 0 : kIncludeWalk;
    }
  }
  if (n - m + 1 < kBlock) {
    return kIncludeTooShort;  // not one whole block of positions
  }
  const Vec first = Isa::Splat(needle[0]);
  const Vec last = Isa::Splat(needle[m - 1]);
  const Vec before_last = Isa::Splat(needle[BeforeLast(m)]);
  const Vec quote = Isa::Splat(list_bytes::kQuote);
  const std::size_t last_start = n - m + 1 - kBlock;  // the last block that fits
  std::size_t k = 0;
  for (; k <= last_start; k += kBlock) {
    Vec head;
    const Vec cand = Candidates<Isa>(s + k, m, first, before_last, last, head);
    const Vec qt = Isa::Equal(head, quote);
    if (Isa::MoveMask(cand | qt) != 0) {
      if (Isa::MoveMask(qt) != 0) return kIncludeWalk;
      if (AnyItemAt(s, n, k, Isa::MoveMask(cand), needle, m)) return 1;
    }
  }
  Vec head;
  const std::uint32_t mask =
      Isa::MoveMask(Candidates<Isa>(s + last_start, m, first, before_last, last, head));
  return Tail(s, n, k, kBlock, mask, needle, m);
}

}  // namespace
}  // namespace velmo::kernels
