// The list kernel that needs SSE2 and POPCNT, compiled with -msse2 -mpopcnt:
// GetCommaText's count of item starts, 32 bytes at a time. It runs only where
// cpu::Supported() reports both (lists/kernels.h); the kernels that need SSE2
// alone are in kernels_sse2.cpp, so that no POPCNT reaches them.
//
// Where the items start. Call the bytes that are neither a blank nor a comma
// item bytes (the quote is one). Following the cursor's steps from a start, as
// long as no quoted item is met: an unquoted item is the run of item bytes at
// its start; then come the blanks and commas up to the next item byte. In that
// gap the cursor steps over the first comma (the separator), and every further
// comma begins an empty item (it is then the separator of the next step); the
// item byte after the gap begins the next item. So the starts after a start are
//   (a) the item bytes whose byte before is not an item byte, and
//   (b) the commas whose nearest byte before them that is not a blank is a
//       comma (the first comma of a gap has an item byte there);
// a comma at a start is an empty item, and counts as a comma for (b). A quote
// that is a start of kind (a) opens a quoted item: the steps above hold up to
// and including it, and from the byte after its closing quote they hold again
// with no item byte and no comma before (the item has just ended: an item byte
// right after the closing quote begins an item, a first comma is its
// separator). A quote inside a run is an ordinary item byte, as it is for the
// cursor.
//
// CountStartsSse2 finds the starts 32 bytes at a time on bit masks of the
// bytes (blank, comma, quote), all starts of a block at once: (a) is a shift
// and a mask, (b) an addition whose carry runs through each run of blanks that
// follows a comma and lands on the byte after it. What a block needs from the
// one before is two bits: whether its last byte is an item byte of a run, and
// whether its last byte that is not a blank is a comma. Each quoted item is
// read in the block as the cursor reads it: the first quote after the opening
// one that is not doubled closes it; when that quote, or the byte after it,
// lies beyond the block, the count stops at the opening quote and the cursor
// reads the item. The blocks only read bytes of the list, and only the starts
// of bytes that are there count: the end of the text (where the cursor may see
// an empty last item) is always left to the cursor.
#include "lists/kernels.h"
#include "lists/list_bytes.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace velmo::kernels {

namespace {

constexpr unsigned kBlock = 32;

// Masks of the 32 bytes at p: bit i for the byte p[i].
struct BlockMasks {
  std::uint32_t blank;  // 0x01..0x20, the blanks of the rule
  std::uint32_t comma;
  std::uint32_t quote;
};

[[gnu::always_inline]] inline std::uint32_t Mask32(__m128i lo, __m128i hi) noexcept {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(lo)) |
         (static_cast<std::uint32_t>(_mm_movemask_epi8(hi)) << 16);
}

[[gnu::always_inline]] inline BlockMasks LoadBlock(const char* p) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i past_blanks = _mm_set1_epi8(static_cast<char>(list_bytes::kLastBlank + 1));
  const __m128i comma = _mm_set1_epi8(list_bytes::kComma);
  const __m128i quote = _mm_set1_epi8(list_bytes::kQuote);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  // Blanks are the bytes above 0 and below 0x21 as signed bytes (0x80..0xFF
  // are negative).
  BlockMasks m;
  m.blank = Mask32(_mm_and_si128(_mm_cmpgt_epi8(lo, zero), _mm_cmplt_epi8(lo, past_blanks)),
                   _mm_and_si128(_mm_cmpgt_epi8(hi, zero), _mm_cmplt_epi8(hi, past_blanks)));
  m.comma = Mask32(_mm_cmpeq_epi8(lo, comma), _mm_cmpeq_epi8(hi, comma));
  m.quote = Mask32(_mm_cmpeq_epi8(lo, quote), _mm_cmpeq_epi8(hi, quote));
  return m;
}

// The closing quote of a quoted item whose bytes begin at bit `from` of the
// block (the bit after the opening quote): the cursor's rule on the quote
// mask. kBlock when it, or the byte after it that tells a doubled quote from a
// closing one, is not in the block.
inline unsigned ClosingQuoteInBlock(std::uint32_t quote, unsigned from) noexcept {
  for (unsigned r = from; r < kBlock;) {
    const std::uint32_t m = quote >> r;
    if (m == 0) break;
    const unsigned q = r + static_cast<unsigned>(__builtin_ctz(m));
    if (q + 1 >= kBlock) break;
    if (((quote >> (q + 1)) & 1u) == 0) return q;
    r = q + 2;  // a doubled quote
  }
  return kBlock;
}

}  // namespace

void CountStartsSse2(const char* s, std::size_t n, std::size_t& start, std::int32_t& item,
                     std::int32_t index) noexcept {
  std::size_t base = start;
  unsigned r = 0;         // the first bit of the block not yet read
  std::uint32_t run = 0;  // 1: the byte before bit r is an item byte of a run
  std::uint32_t sep = 1;  // 1: the last byte before bit r that is not a blank is a comma
  // `sep` set and `run` clear at the given start count it: an item byte there
  // begins a run, and a comma there is a comma after a comma.
  // The starts still to count up to the wanted one, that one included.
  std::uint32_t left = static_cast<std::uint32_t>(index - item) + 1;
  std::size_t last = start;  // the last start known, and its item number
  std::int32_t last_item = item;
  const auto stop = [&] {
    start = last;
    item = last_item;
  };
  while (n - base >= kBlock) {
    BlockMasks m = LoadBlock(s + base);
    for (;;) {
      const std::uint32_t low = ~std::uint32_t{0} << r;
      const std::uint32_t blank = m.blank & low;
      const std::uint32_t comma = m.comma & low;
      const std::uint32_t itemb = ~(m.blank | m.comma) & low;
      // (a): item bytes after a byte that is not one.
      const std::uint32_t runs = itemb & ~((itemb << 1) | (run << r));
      // (b): `after` marks the bytes right after a comma; the carry of the
      // addition runs through the blanks that follow such a byte and lands on
      // the first byte that is not a blank.
      const std::uint32_t after = (comma << 1) | (sep << r);
      const std::uint32_t past = ((blank + (after & blank)) & ~blank) | (after & ~blank);
      std::uint32_t starts = runs | (comma & past);
      const std::uint32_t opens = m.quote & runs;
      unsigned open = kBlock;
      if (opens != 0) {
        open = static_cast<unsigned>(__builtin_ctz(opens));
        starts &= (std::uint32_t{2} << open) - 1;  // the bytes after it are the quoted item's
      }
      const auto c = static_cast<std::uint32_t>(__builtin_popcount(starts));
      if (c >= left) {
        for (; left > 1; --left) starts &= starts - 1;
        last = base + static_cast<unsigned>(__builtin_ctz(starts));
        last_item = index;
        stop();
        return;
      }
      if (c != 0) {
        left -= c;  // still >= 1
        last = base + 31 - static_cast<unsigned>(__builtin_clz(starts));
        last_item = index - static_cast<std::int32_t>(left);
      }
      if (open == kBlock) {
        // The state at the block's end for the next block.
        run = itemb >> 31;
        const std::uint32_t solid = ~blank & low;
        if (solid != 0) sep = (m.comma >> (31 - static_cast<unsigned>(__builtin_clz(solid)))) & 1u;
        base += kBlock;
        r = 0;
        break;
      }
      unsigned close = ClosingQuoteInBlock(m.quote, open + 1);
      if (close == kBlock && open != 0 && n - (base + open) >= kBlock) {
        // Once more with the block moved to the opening quote.
        base += open;
        m = LoadBlock(s + base);
        close = ClosingQuoteInBlock(m.quote, 1);
      }
      if (close == kBlock) {
        stop();  // the cursor reads the quoted item, from its start
        return;
      }
      // After the item: nothing before counts as an item byte or a comma.
      run = 0;
      sep = 0;
      if (close + 1 == kBlock) {
        base += kBlock;
        r = 0;
        break;
      }
      r = close + 1;
    }
  }
  stop();
}

}  // namespace velmo::kernels
