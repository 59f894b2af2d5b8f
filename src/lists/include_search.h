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
// Why a byte search gives the same answer as the item walk. First for a list
// with no double quote (0x22) anywhere. Without a quote the cursor reads no
// quoted item, so every item it gives is unquoted and is cut by one test: a
// "stop" byte is a blank (0x01..0x20) or a comma. The cursor starts an item
// only after the start of the text, a consumed comma or blanks, and it then
// takes every byte up to the next stop byte or the end. So its non-empty
// items are exactly the maximal runs of bytes that are not stop bytes, each
// taken once; every other item is empty. Hence, for a needle of m >= 1 bytes:
//   - a needle that holds a stop byte or a quote equals no item: the answer
//     is 0;
//   - otherwise the needle equals an item exactly when it stands in the list
//     at a position i with i == 0 or list[i - 1] a stop byte, and with
//     i + m == size or list[i + m] a stop byte: such an occurrence holds no
//     stop byte (the needle holds none), so it is a maximal run, an item; and
//     an item equal to the needle is such an occurrence.
//
// Lists with quotes. The search reads which bytes lie inside a quoted item
// from the parity of the quotes before them, as lists/list_blocks.h does
// (PrefixXor of each block's quote mask, carried from block to block): that
// parity is the rule's as long as every quote that switches in, other than
// the second of a doubled pair, follows a blank, a comma or the start of the
// text, that is, opens an item. A quote that switches in after any other byte
// stands inside an unquoted item, where the rule reads it as an ordinary
// byte; the search then hands the whole call to the walk. Up to that block,
// then, for a needle without stop bytes and quotes (others go to the walk):
//   - outside quoted items the reasoning above holds, with one more kind of
//     left boundary: a closing quote, after which a new item begins; the
//     right boundary is a stop byte or the end (a quote there would stand
//     inside an unquoted item);
//   - inside, the needle equals a quoted item exactly when it stands right
//     after the item's opening quote (a quote at i - 1 that is not the second
//     of a pair: list[i - 2] is no quote) and right before its closing one (a
//     quote at i + m not followed by another, which would double it) or the
//     end of the text (an item not closed runs to it). Its bytes hold no quote,
//     so the item holds no doubled one.
// An answer of 1 found in a block is the walk's answer: the block was checked
// for such a quote before its candidates, and the walk reads the list only up
// to the item that matches. The empty needle asks about empty items, which
// this does not see: it is answered by the walk, as is every list too short
// for one block.
//
// The search: like the common SIMD substring search, it compares a block of
// 16 or 32 positions with the needle's first byte and, m - 2 and m - 1 bytes
// further on, with its last two bytes; a position where all agree is a
// candidate (one per item ending alike: a third byte makes numbered items,
// "item0041", "item0049", rare candidates), checked with its boundaries first
// and then memcmp. The same block's quotes update the parity.
//
// Loads stay within the list: the main loop runs while both loads of a block
// fit. Of the positions left after it, fewer than one block, the last ones
// are searched with one block that ends at the list's end when no quoted
// item reaches into them; otherwise they and their bytes are read one at a
// time. A list is searched without the parity up to its first quote.
//
// Each candidate costs its boundary tests and, only when they hold, a memcmp
// of at most m bytes. A candidate that passes the left boundary test starts
// an item or the content of a quoted item, and memcmp differs at the latest
// at its end (the needle holds no stop byte and no quote), so all memcmps
// together read each byte of the list at most about once: the search stays
// linear.
//
// Like every header a kernel file includes, this one calls the C library's
// memchr and memcmp and uses nothing of the C++ standard library
// (lists/kernels.h says why).
#pragma once

#include "lists/kernels.h"
#include "lists/list_blocks.h"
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

// The same for a position with no quote before it in the list (the loop
// before the first quote): boundaries are stop bytes or the ends. Kept apart
// from ItemAt, and the search after the first quote in a function of its
// own: with one function for both, GCC stores and reloads each block's
// bytes in the loop before the first quote, a quarter slower.
inline bool PlainItemAt(const char* s, std::size_t n, std::size_t i, const char* needle,
                        std::size_t m) noexcept {
  return (i == 0 || EndsItem(s[i - 1])) && (i + m == n || EndsItem(s[i + m])) &&
         std::memcmp(s + i, needle, m) == 0;
}

inline bool AnyPlainItemAt(const char* s, std::size_t n, std::size_t k, std::uint32_t mask,
                           const char* needle, std::size_t m) noexcept {
  while (mask != 0) {
    if (PlainItemAt(s, n, k + static_cast<std::size_t>(__builtin_ctz(mask)), needle, m)) {
      return true;
    }
    mask &= mask - 1;
  }
  return false;
}

// Whether the needle (m >= 1 bytes, no stop byte, no quote) stands at
// position i of the list (i + m <= n) as a whole item; `inside`: whether i
// lies inside a quoted item. Boundaries first, then the bytes.
inline bool ItemAt(const char* s, std::size_t n, std::size_t i, bool inside, const char* needle,
                   std::size_t m) noexcept {
  if (!inside) {
    return (i == 0 || EndsItem(s[i - 1]) || s[i - 1] == list_bytes::kQuote) &&
           (i + m == n || EndsItem(s[i + m])) && std::memcmp(s + i, needle, m) == 0;
  }
  // i >= 1: a quote stands before it.
  return s[i - 1] == list_bytes::kQuote && (i == 1 || s[i - 2] != list_bytes::kQuote) &&
         (i + m == n || (s[i + m] == list_bytes::kQuote &&
                         (i + m + 1 == n || s[i + m + 1] != list_bytes::kQuote))) &&
         std::memcmp(s + i, needle, m) == 0;
}

// Checks the candidates of a block: bit j of `mask` set for position k + j,
// bit j of `inside` for a position inside a quoted item.
inline bool AnyItemAt(const char* s, std::size_t n, std::size_t k, std::uint32_t mask,
                      std::uint32_t inside, const char* needle, std::size_t m) noexcept {
  while (mask != 0) {
    const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
    if (ItemAt(s, n, k + j, ((inside >> j) & 1u) != 0, needle, m)) {
      return true;
    }
    mask &= mask - 1;
  }
  return false;
}

// Whether the quote at position o, which switches in, stands inside an
// unquoted item: a byte other than a stop byte before it (it is no quote:
// a quote after a quote does not switch in).
inline bool QuoteInItem(const char* s, std::size_t o) noexcept {
  return o > 0 && !EndsItem(s[o - 1]);
}

// The positions k..n-m and bytes k..n-1 left after the main loop where a
// quoted item reaches into them, one at a time; `inside` is the parity
// before k. Returns 1, 0, or kIncludeWalk.
inline int Tail(const char* s, std::size_t n, std::size_t k, bool inside, const char* needle,
                std::size_t m) noexcept {
  for (std::size_t j = k; j < n; ++j) {
    if (s[j] == list_bytes::kQuote) {
      inside = !inside;
      if (inside && !(j > 0 && s[j - 1] == list_bytes::kQuote) && QuoteInItem(s, j)) {
        return kIncludeWalk;
      }
    } else if (j + m <= n && s[j] == needle[0] && ItemAt(s, n, j, inside, needle, m)) {
      return 1;
    }
  }
  return 0;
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

// The search from position k on, where the loop before the first quote
// stopped: at the first block with a quote (the same blocks, with the
// parity of the quotes carried from block to block), or after the last
// block, for the positions left. A function of its own, so that the loop
// before it keeps its registers.
// (A static member of a class template: a function template's name, as the
// disassembly shows it, begins with its return type, so it would not begin
// with velmo::kernels::, which tests/isa/check_kernels_only.sh looks for.)
template <class Isa>
struct IncludeSearchRest {
  [[gnu::noinline]] static int Run(const char* needle, std::size_t m, const char* s, std::size_t n,
                                   std::size_t k) noexcept {
    using Vec = typename Isa::Vec;
    constexpr std::size_t kBlock = Isa::kBlock;
    const Vec first = Isa::Splat(needle[0]);
    const Vec last = Isa::Splat(needle[m - 1]);
    const Vec before_last = Isa::Splat(needle[BeforeLast(m)]);
    const Vec quote = Isa::Splat(list_bytes::kQuote);
    const std::size_t last_start = n - m + 1 - kBlock;
    std::uint32_t inside = 0;  // ~0 inside a quoted item before position k, else 0
    for (; k <= last_start; k += kBlock) {
      Vec head;
      const Vec cand = Candidates<Isa>(s + k, m, first, before_last, last, head);
      const Vec qt = Isa::Equal(head, quote);
      if (Isa::MoveMask(cand | qt) == 0) continue;
      const std::uint32_t qm = Isa::MoveMask(qt);
      std::uint32_t in = inside;
      if (qm != 0) {
        in = PrefixXor(qm) ^ inside;
        const std::uint32_t quote_before = k > 0 && s[k - 1] == list_bytes::kQuote ? 1u : 0u;
        std::uint32_t opens = qm & in & ~((qm << 1) | quote_before);
        for (; opens != 0; opens &= opens - 1) {
          if (QuoteInItem(s, k + static_cast<unsigned>(__builtin_ctz(opens)))) return kIncludeWalk;
        }
        inside = ((in >> (kBlock - 1)) & 1u) != 0 ? ~std::uint32_t{0} : 0;
      }
      const std::uint32_t cm = Isa::MoveMask(cand);
      if (cm != 0 && AnyItemAt(s, n, k, cm, in, needle, m)) return 1;
    }
    if (inside == 0 && (k >= n || std::memchr(s + k, list_bytes::kQuote, n - k) == nullptr)) {
      // No quoted item from k on: the last positions in one block that ends
      // at the list's end (overlapping the one before it; positions already
      // searched are masked off).
      if (k > n - m) return 0;                       // every position was searched
      const std::size_t start = n - m + 1 - kBlock;  // < k, and k - start < kBlock
      Vec head;
      const std::uint32_t mask =
          Isa::MoveMask(Candidates<Isa>(s + start, m, first, before_last, last, head)) &
          (~std::uint32_t{0} << (k - start));
      return AnyItemAt(s, n, start, mask, 0, needle, m) ? 1 : 0;
    }
    return Tail(s, n, k, inside != 0, needle, m);
  }
};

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
  // Up to the first block with a quote, nothing is inside a quoted item.
  for (; k <= last_start; k += kBlock) {
    Vec head;
    const Vec cand = Candidates<Isa>(s + k, m, first, before_last, last, head);
    const Vec qt = Isa::Equal(head, quote);
    if (Isa::MoveMask(cand | qt) != 0) {
      if (Isa::MoveMask(qt) != 0) {
        return IncludeSearchRest<Isa>::Run(needle, m, s, n, k);  // on with the quotes' parity
      }
      if (AnyPlainItemAt(s, n, k, Isa::MoveMask(cand), needle, m)) return 1;
    }
  }
  return IncludeSearchRest<Isa>::Run(needle, m, s, n, k);
}

}  // namespace
}  // namespace velmo::kernels
