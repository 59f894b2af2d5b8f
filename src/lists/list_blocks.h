// Item starts of a comma list, 32 bytes at a time, from bit masks of the
// bytes: the classification that GetCommaText's count of items (CountStarts)
// runs on. A kernel file instantiates it with a small traits struct of its
// instruction set:
//   static ByteMasks Classify(const char* p)   the masks of the 32 bytes at p
//   static unsigned Popcount(std::uint32_t)     the set bits of a mask
// (kernels_sse2.cpp and kernels_sse2_popcnt.cpp: two 16-byte loads, counting
// with and without POPCNT; kernels_avx2.cpp: one 32-byte load).
//
// Where the items start (the rule of lists/split.h, followed from a start).
// Call the bytes that are neither a blank nor a comma nor inside a quoted item
// item bytes. Outside quoted items, an unquoted item is the run of item bytes
// at its start; then come the blanks and commas up to the next item byte. In
// that gap the cursor steps over the first comma (the separator), and every
// further comma begins an empty item; the item byte after the gap begins the
// next item. So the starts are
//   (a) the item bytes whose byte before is not an item byte,
//   (b) the quotes that open a quoted item, and
//   (c) the commas whose nearest byte before them that is not a blank is a
//       comma (the first comma of a gap has an item byte or a closing quote
//       there).
//
// Quoted items: which bytes lie inside one. A quoted item runs from its
// opening quote to the first quote after it that is not doubled; a pair `""`
// inside stands for one quote. Read every quote as a switch between outside
// and inside (the parity of the quotes up to a byte, a prefix XOR of the
// quote mask, carried from block to block, as fast CSV and JSON scanners
// do): a doubled quote switches out and back in, the closing quote switches
// out, so the bytes of every quoted item come out inside, and its quotes are
// the quote bytes themselves. This holds as long as every quote that switches
// in really opens an item, that is, as long as the byte before it is a blank,
// a comma or the start of the text (a quote right after a closing quote is
// the second of a doubled pair, and does not switch in). A quote that
// switches in after an item byte stands inside an unquoted item, where the
// rule reads it as an ordinary byte: the masks cannot follow that, so the
// block that holds it is left to the cursor (`stray`). Any other quote is
// placed by the parity: a closing quote, the bytes after it begin a new item
// (an item byte right after it counts by (a), a comma is its separator).
//
// What a block needs from the one before it is four bits (BlockState). The
// blocks only read bytes of the list: the last, partial block is copied to a
// buffer padded with blanks, which begin no item and change no state that
// matters at the end of the text.
//
// Like every header a kernel file includes, this one uses nothing of the C++
// standard library (lists/kernels.h says why).
#pragma once

#include "lists/kernels.h"
#include "lists/list_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmo::kernels {
// Unnamed: each kernel file that includes this header has its own copy,
// built with its own instruction set.
namespace {

// Bit i for the byte p[i] of a 32-byte block.
struct ByteMasks {
  std::uint32_t blank;  // 0x01..0x20
  std::uint32_t comma;
  std::uint32_t quote;
};

// What the next block needs to know about the bytes before it.
struct BlockState {
  std::uint32_t inside = 0;     // ~0 when the parity of the quotes so far is odd, else 0
  std::uint32_t item = 0;       // 1: the last byte is an item byte
  std::uint32_t quote = 0;      // 1: the last byte is a quote
  std::uint32_t separated = 1;  // 1: the last byte that is not a blank is a comma (or none
                                //    was read since the start the count began at)
};

// The parity of the set bits up to and including each bit.
[[gnu::always_inline]] inline std::uint32_t PrefixXor(std::uint32_t x) noexcept {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  return x;
}

// The starts (a), (b) and (c) in one block, and the state for the next one.
// `stray` is set when a quote stands inside an unquoted item; the starts and
// the state are then not to be used.
[[gnu::always_inline]] inline std::uint32_t BlockStarts(const ByteMasks& m, BlockState& st,
                                                        bool& stray) noexcept {
  const std::uint32_t q = m.quote;
  if ((q | st.inside) == 0) {
    // No quoted item in the block (the common block): the same steps with
    // `quoted` empty.
    const std::uint32_t item = ~(m.blank | m.comma);
    const std::uint32_t after = (m.comma << 1) | st.separated;
    const std::uint32_t sum = m.blank + (after & m.blank);
    const std::uint32_t past = (sum & ~m.blank) | (after & ~m.blank);
    const std::uint32_t starts = (item & ~((item << 1) | st.item)) | (m.comma & past);
    st.item = item >> 31;
    st.quote = 0;
    st.separated = (m.comma >> 31) | (sum < m.blank ? 1u : 0u);
    stray = false;
    return starts;
  }
  const std::uint32_t inside = PrefixXor(q) ^ st.inside;
  const std::uint32_t quoted = inside | q;  // the bytes of quoted items, their quotes too
  const std::uint32_t blank = m.blank & ~quoted;
  const std::uint32_t comma = m.comma & ~quoted;
  const std::uint32_t item = ~(quoted | m.blank | m.comma);
  const std::uint32_t item_before = (item << 1) | st.item;
  // Quotes that switch in, other than the second of a doubled pair.
  const std::uint32_t opens = q & inside & ~((q << 1) | st.quote);
  stray = (opens & item_before) != 0;
  // (c): `after` marks the bytes right after a comma; the carry of the
  // addition runs through the blanks that follow such a byte and lands on the
  // first byte that is not a blank. A carry out of the block's last byte
  // means that its blanks at the end follow a comma.
  const std::uint32_t after = (comma << 1) | st.separated;
  const std::uint32_t sum = blank + (after & blank);
  const std::uint32_t past = (sum & ~blank) | (after & ~blank);
  const std::uint32_t starts = (item & ~item_before) | opens | (comma & past);
  st.inside = static_cast<std::uint32_t>(static_cast<std::int32_t>(inside) >> 31);
  st.item = item >> 31;
  st.quote = q >> 31;
  st.separated = (comma >> 31) | (sum < blank ? 1u : 0u);
  return starts;
}

// The masks of the block at s[base..n): 32 bytes where they are, else the
// bytes left padded with blanks.
template <class Isa>
[[gnu::always_inline]] inline ByteMasks BlockAt(const char* s, std::size_t base,
                                                std::size_t n) noexcept {
  if (n - base >= 32) return Isa::Classify(s + base);
  char pad[32];
  std::memset(pad, ' ', sizeof pad);
  std::memcpy(pad, s + base, n - base);
  return Isa::Classify(pad);
}

// lists/kernels.h, CountStarts: counts the starts from `start` (item `item`,
// a start, the first one counted) to item `index`.
template <class Isa>
int CountStarts(const char* s, std::size_t n, std::size_t& start, std::int32_t& item,
                std::int32_t index) noexcept {
  // The starts still to count up to the wanted one, that one included.
  std::uint32_t left = static_cast<std::uint32_t>(index - item) + 1;
  // The last block with a start, and its starts: where the last start counted
  // is, worked out only when the count stops.
  // (None before the first block: `start` and `item` stay as given.)
  std::size_t last_base = start;
  std::uint32_t last_starts = 0;
  const auto stop = [&](int answer) {
    if (last_starts != 0) {
      start = last_base + 31 - static_cast<unsigned>(__builtin_clz(last_starts));
      item = index - static_cast<std::int32_t>(left);
    }
    return answer;
  };
  BlockState st;
  for (std::size_t base = start; base < n; base += 32) {
    const ByteMasks m = BlockAt<Isa>(s, base, n);
    bool stray = false;
    std::uint32_t starts = BlockStarts(m, st, stray);
    if (stray) return stop(kCountStopped);
    const unsigned c = Isa::Popcount(starts);
    if (c >= left) {
      for (; left > 1; --left) starts &= starts - 1;
      start = base + static_cast<unsigned>(__builtin_ctz(starts));
      item = index;
      return kCountFound;
    }
    if (c != 0) {
      left -= c;
      last_base = base;
      last_starts = starts;
    }
  }
  // The end of the text: after a last comma comes an empty last item, which
  // is the wanted one when one start is left to count; either way the answer
  // is empty.
  return stop(kCountNoItem);
}

}  // namespace
}  // namespace velmo::kernels
