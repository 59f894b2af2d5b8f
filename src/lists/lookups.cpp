#include "lists/lookups.h"

#include "lists/split.h"
#include "platform/cpu.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace velmo {

namespace {

constexpr std::size_t kMaxNumberText = 255;
constexpr std::uint64_t kMaxDecimal = 2147483647u;
constexpr std::uint64_t kMaxDecimalNegative = 2147483648u;
constexpr std::uint64_t kMaxPattern = 4294967295u;
static_assert(kMaxDecimal == static_cast<std::uint64_t>(INT32_MAX));
static_assert(kMaxDecimalNegative == kMaxDecimal + 1);
static_assert(kMaxPattern == static_cast<std::uint64_t>(UINT32_MAX));

// The value of a digit byte in base 16 (0..15), or 16 for any other byte.
constexpr unsigned DigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}
static_assert(DigitValue('0') == 0 && DigitValue('9') == 9 && DigitValue('a') == 10 &&
              DigitValue('F') == 15 && DigitValue('g') == 16 && DigitValue(' ') == 16);

// A plain decimal of at most this many digits (no blank, sign or prefix) is
// below 10^9, so it is in range whatever its digits are.
constexpr std::size_t kShortDecimalDigits = 9;
static_assert(999999999u <= kMaxDecimal);

constexpr bool IsDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Reads 1..kShortDecimalDigits decimal digits and nothing else into `value`;
// false for any other text. Where it answers, ParseIntOrZero's full rule gives
// the same number: no blank, sign or prefix ("0x" needs an x), leading zeros
// add nothing, and the value is in range.
inline bool ReadShortDecimal(const char* s, std::size_t n, std::int32_t& value) noexcept {
  if (n == 0 || n > kShortDecimalDigits) {
    return false;
  }
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) - '0';
    if (d > 9) {
      return false;
    }
    v = v * 10 + d;
  }
  value = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

bool lists_detail::KeyInItem(std::string_view s, std::int32_t key) noexcept {
  // One pass for the common item, digits with at most one dash among them.
  const char* b = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n && IsDecimalDigit(b[i])) ++i;
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  if (i == n) {
    if (ReadShortDecimal(b, n, lo)) return lo == key;
  } else if (b[i] == '-' && ReadShortDecimal(b, i, lo) &&
             ReadShortDecimal(b + i + 1, n - i - 1, hi)) {
    return lo <= key && key <= hi;
  }
  // Anything else by the full rule.
  const std::size_t dash = s.find('-');
  if (dash == std::string_view::npos) {
    return ParseIntOrZero(s) == key;
  }
  lo = ParseIntOrZero(s.substr(0, dash));
  hi = ParseIntOrZero(s.substr(dash + 1));
  return lo <= key && key <= hi;
}

// GetCommaText's answer for its item: the item's bytes where they stand in the
// list; only an item with doubled quotes needs bytes of its own, in `storage`.
std::string_view lists_detail::ItemText(const RawCommaItem& item, std::string& storage) {
  if (!item.doubled_quotes) {
    return item.raw;
  }
  storage.assign(UnquotedSize(item), '\0');
  CopyItem(item, storage.data());
  return storage;
}

std::int32_t ParseIntOrZero(std::string_view text) noexcept {
  std::int32_t value = 0;
  if (ReadShortDecimal(text.data(), text.size(), value)) {
    return value;
  }
  return lists_detail::ParseIntOrZeroFull(text);
}

std::int32_t lists_detail::ParseIntOrZeroFull(std::string_view text) noexcept {
  if (text.size() > kMaxNumberText) {
    return 0;
  }
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < n && (text[p] == '-' || text[p] == '+')) {
    negative = text[p] == '-';
    ++p;
  }
  unsigned base = 10;
  const std::string_view rest = text.substr(p);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    p += 2;
  } else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    base = 16;
    ++p;
  } else if (!rest.empty() && rest[0] == '%') {
    base = 2;
    ++p;
  } else if (!rest.empty() && rest[0] == '&') {
    base = 8;
    ++p;
  }
  // Leading zeros add nothing to the value; the last byte always stays to be
  // read as a digit.
  while (p + 1 < n && text[p] == '0') ++p;
  if (p >= n) {
    return 0;  // no digit
  }
  const std::uint64_t limit =
      base != 10 ? kMaxPattern : (negative ? kMaxDecimalNegative : kMaxDecimal);
  std::uint64_t magnitude = 0;  // stays <= limit * 16 + 15 < 2^37: no overflow
  for (; p < n; ++p) {
    const unsigned d = DigitValue(text[p]);
    if (d >= base) {
      return 0;
    }
    magnitude = magnitude * base + d;
    if (magnitude > limit) {
      return 0;
    }
  }
  // Unsigned arithmetic wraps modulo 2^32; the conversion to int32 is the two's
  // complement reading of the pattern.
  auto bits = static_cast<std::uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

// ---- GetCommaText ------------------------------------------------------------
//
// The items before the wanted one are only counted. GetCommaText looks for the
// first byte of the wanted item, its start, and has the cursor cut the item
// from there: a cursor started at an item's start gives that item first and
// then the ones after it, exactly as the cursor over the whole list does. (A
// fresh cursor treats only a comma before its first item and an empty text
// differently; at a start neither arises: its byte is not a blank, and a comma
// there is an empty item for both.)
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

namespace {

constexpr unsigned kBlock = 32;

// Masks of the 32 bytes at p: bit i for the byte p[i].
struct BlockMasks {
  std::uint32_t blank;  // 0x01..0x20 (IsBlank)
  std::uint32_t comma;
  std::uint32_t quote;
};

__attribute__((target("sse2"), always_inline)) inline std::uint32_t Mask32(__m128i lo,
                                                                            __m128i hi) noexcept {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(lo)) |
         (static_cast<std::uint32_t>(_mm_movemask_epi8(hi)) << 16);
}

__attribute__((target("sse2"), always_inline)) inline BlockMasks LoadBlock(const char* p) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i past_blanks = _mm_set1_epi8(0x21);
  const __m128i comma = _mm_set1_epi8(split_detail::kComma);
  const __m128i quote = _mm_set1_epi8(split_detail::kQuote);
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

// Counts starts from `start`, the start of item `item` (< index), while whole
// blocks of 32 bytes remain. Returns with item == index and `start` its start,
// or with the last start it counted (it may be the one it was given) where
// the count stops: near the end of the text, or at a quoted item it cannot
// close within a block. Runs only where HaveSse2() and HavePopcnt() are true.
__attribute__((target("sse2,popcnt"))) void CountStartsSse2(const char* s, std::size_t n,
                                                            std::size_t& start, std::int32_t& item,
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

}  // namespace

bool lists_detail::HavePopcnt() noexcept { return cpu::Supported().popcnt; }

std::string_view GetCommaText(std::string_view list, std::int32_t index, std::string& storage) {
  return lists_detail::GetCommaTextBy(list, index, true, storage);
}

std::string_view lists_detail::GetCommaTextBy(std::string_view list, std::int32_t index,
                                              bool blocks, std::string& storage) {
  if (index < 0) {
    return {};
  }
  {
    using split_detail::IsBlank;
    const char* s = list.data();
    const std::size_t n = list.size();
    // The first item starts at the first byte that is not a blank.
    std::size_t start = 0;
    while (start < n && IsBlank(s[start])) ++start;
    if (start >= n) return {};  // no items
    std::int32_t item = 0;
    RawCommaItem raw;
    const bool count = blocks && split_detail::HaveSse2() && lists_detail::HavePopcnt();
    while (item < index) {
      if (count) {
        CountStartsSse2(s, n, start, item, index);
        if (item == index) break;
      }
      // One item by the cursor, then the separator and blanks up to the next
      // start: the cursor's steps 1 and 2 with its `first_` flag clear.
      CommaListCursor one(list.substr(start));
      one.Next(raw);  // true: a start is not a blank
      std::size_t p = start + one.Offset();
      if (p >= n) return {};  // no item after it
      if (s[p] == split_detail::kComma) ++p;
      while (p < n && IsBlank(s[p])) ++p;
      if (p >= n) return {};  // the empty last item
      start = p;
      ++item;
    }
    CommaListCursor rest(list.substr(start));
    rest.Next(raw);  // true: a start is not a blank
    return ItemText(raw, storage);
  }
}

// ---- IsInclude ---------------------------------------------------------------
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

namespace lists_detail {

std::int32_t IsIncludeWalk(std::string_view needle, std::string_view list, bool wide) noexcept {
  CommaListCursor cursor(list, wide);
  RawCommaItem item;
  while (cursor.Next(item)) {
    if (item.doubled_quotes) {
      if (ItemEquals(item, needle)) return 1;
      continue;
    }
    // Items of a list often share their first bytes ("item0001", "item0002"):
    // the last byte tells most of them apart before the whole compare.
    const std::string_view raw = item.raw;
    if (raw.size() == needle.size() &&
        (raw.empty() || (raw.back() == needle.back() && raw == needle))) {
      return 1;
    }
  }
  return 0;
}

}  // namespace lists_detail

namespace {

using split_detail::kEndsItem;
using split_detail::kQuote;

// What the byte search needs to know before it starts.
enum class SearchCase {
  kSearch,  // search the list's bytes (when it turns out to hold no quote)
  kShort,   // fewer positions than one block: a narrower way answers
  kWalk,    // the walk answers
  kNo,      // the answer is 0
};

// Sorts out every case the block search does not handle. `block` is the
// number of bytes a block load reads.
SearchCase Classify(std::string_view needle, std::string_view list, std::size_t block) noexcept {
  const std::size_t m = needle.size();
  const std::size_t n = list.size();
  if (m == 0) {
    return SearchCase::kWalk;  // empty items need the walk
  }
  if (m > n) {
    return SearchCase::kNo;  // an item's bytes are a part of the list's
  }
  for (const char c : needle) {
    if (kEndsItem(c) || c == kQuote) {
      // No item of a quote-free list holds such a byte; a list with a quote
      // goes to the walk.
      return std::memchr(list.data(), kQuote, n) == nullptr ? SearchCase::kNo : SearchCase::kWalk;
    }
  }
  if (n - m + 1 < block) {
    return SearchCase::kShort;  // not one whole block of positions
  }
  return SearchCase::kSearch;
}

// Whether the needle (m >= 1 bytes, no stop byte) stands at position i of the
// list (i + m <= n) as a whole item: boundaries first, then the bytes.
inline bool ItemAt(const char* s, std::size_t n, std::size_t i, std::string_view needle) noexcept {
  const std::size_t m = needle.size();
  return (i == 0 || kEndsItem(s[i - 1])) && (i + m == n || kEndsItem(s[i + m])) &&
         std::memcmp(s + i, needle.data(), m) == 0;
}

// Checks the candidates of a block: bit j of `mask` set for position k + j.
inline bool AnyItemAt(const char* s, std::size_t n, std::size_t k, std::uint32_t mask,
                      std::string_view needle) noexcept {
  while (mask != 0) {
    if (ItemAt(s, n, k + static_cast<std::size_t>(__builtin_ctz(mask)), needle)) {
      return true;
    }
    mask &= mask - 1;
  }
  return false;
}

// The tail after the main loop, which stopped at position k (k > n - m + 1 -
// block): the bytes from k on are tested for a quote, then the positions
// k..n-m are searched with the candidate mask `last_block` computed for the
// block that starts at n - m + 1 - block. Returns 1, 0, or -1 for the walk.
inline int Tail(const char* s, std::size_t n, std::size_t k, std::size_t block,
                std::uint32_t last_block, std::string_view needle) noexcept {
  if (k < n && std::memchr(s + k, kQuote, n - k) != nullptr) {
    return -1;
  }
  const std::size_t m = needle.size();
  if (k > n - m) {
    return 0;  // every position was searched
  }
  const std::size_t start = n - m + 1 - block;  // < k, and k - start < block
  const std::uint32_t mask = last_block & (~std::uint32_t{0} << (k - start));
  return AnyItemAt(s, n, start, mask, needle) ? 1 : 0;
}

// The needle's byte tested besides its first and last: the one before the
// last (items often differ only in their last bytes: "item0041", "item0049"),
// or the first for a one-byte needle.
constexpr std::size_t BeforeLast(std::size_t m) noexcept { return m >= 2 ? m - 2 : 0; }

// The candidates of the block of positions starting at `p`: bytes of p[0..16)
// equal to the needle's first byte where p[m - 2 ..] and p[m - 1 ..] hold its
// last two bytes. `head` gets the block's own bytes, for the quote test.
__attribute__((target("sse2"), always_inline)) inline __m128i Candidates16(
    const char* p, std::size_t m, __m128i first, __m128i before_last, __m128i last,
    __m128i& head) noexcept {
  head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
  const __m128i near_tail =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + BeforeLast(m)));
  return _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, last)),
                       _mm_cmpeq_epi8(near_tail, before_last));
}

// The same for 32 positions.
__attribute__((target("avx2"), always_inline)) inline __m256i Candidates32(
    const char* p, std::size_t m, __m256i first, __m256i before_last, __m256i last,
    __m256i& head) noexcept {
  head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + m - 1));
  const __m256i near_tail =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + BeforeLast(m)));
  return _mm256_and_si256(
      _mm256_and_si256(_mm256_cmpeq_epi8(head, first), _mm256_cmpeq_epi8(tail, last)),
      _mm256_cmpeq_epi8(near_tail, before_last));
}

}  // namespace

namespace lists_detail {

bool HaveAvx2() noexcept { return cpu::Supported().avx2; }

__attribute__((target("sse2"))) std::int32_t IsIncludeSse2(std::string_view needle,
                                                           std::string_view list) noexcept {
  constexpr std::size_t kBlock = 16;
  switch (Classify(needle, list, kBlock)) {
    case SearchCase::kNo: return 0;
    case SearchCase::kShort:
    case SearchCase::kWalk: return IsIncludeWalk(needle, list, true);
    case SearchCase::kSearch: break;
  }
  const char* s = list.data();
  const std::size_t n = list.size();
  const std::size_t m = needle.size();
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  const __m128i before_last = _mm_set1_epi8(needle[BeforeLast(m)]);
  const __m128i quote = _mm_set1_epi8(kQuote);
  const std::size_t last_start = n - m + 1 - kBlock;  // the last block that fits
  std::size_t k = 0;
  for (; k <= last_start; k += kBlock) {
    __m128i head;
    const __m128i cand = Candidates16(s + k, m, first, before_last, last, head);
    const __m128i qt = _mm_cmpeq_epi8(head, quote);
    if (_mm_movemask_epi8(_mm_or_si128(cand, qt)) != 0) {
      if (_mm_movemask_epi8(qt) != 0) return IsIncludeWalk(needle, list, true);
      const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(cand));
      if (AnyItemAt(s, n, k, mask, needle)) return 1;
    }
  }
  __m128i head;
  const auto mask = static_cast<std::uint32_t>(
      _mm_movemask_epi8(Candidates16(s + last_start, m, first, before_last, last, head)));
  const int tail = Tail(s, n, k, kBlock, mask, needle);
  return tail < 0 ? IsIncludeWalk(needle, list, true) : tail;
}

__attribute__((target("avx2"))) std::int32_t IsIncludeAvx2(std::string_view needle,
                                                           std::string_view list) noexcept {
  constexpr std::size_t kBlock = 32;
  switch (Classify(needle, list, kBlock)) {
    case SearchCase::kNo: return 0;
    case SearchCase::kShort: return IsIncludeSse2(needle, list);  // AVX2 has SSE2
    case SearchCase::kWalk: return IsIncludeWalk(needle, list, true);
    case SearchCase::kSearch: break;
  }
  const char* s = list.data();
  const std::size_t n = list.size();
  const std::size_t m = needle.size();
  const __m256i first = _mm256_set1_epi8(needle.front());
  const __m256i last = _mm256_set1_epi8(needle.back());
  const __m256i before_last = _mm256_set1_epi8(needle[BeforeLast(m)]);
  const __m256i quote = _mm256_set1_epi8(kQuote);
  const std::size_t last_start = n - m + 1 - kBlock;
  std::size_t k = 0;
  for (; k <= last_start; k += kBlock) {
    __m256i head;
    const __m256i cand = Candidates32(s + k, m, first, before_last, last, head);
    const __m256i qt = _mm256_cmpeq_epi8(head, quote);
    if (_mm256_movemask_epi8(_mm256_or_si256(cand, qt)) != 0) {
      if (_mm256_movemask_epi8(qt) != 0) return IsIncludeWalk(needle, list, true);
      const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(cand));
      if (AnyItemAt(s, n, k, mask, needle)) return 1;
    }
  }
  __m256i head;
  const auto mask = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(Candidates32(s + last_start, m, first, before_last, last, head)));
  const int tail = Tail(s, n, k, kBlock, mask, needle);
  return tail < 0 ? IsIncludeWalk(needle, list, true) : tail;
}

}  // namespace lists_detail

std::int32_t IsInclude(std::string_view needle, std::string_view list) noexcept {
  if (list.size() >= lists_detail::kIncludeSearchMin) {
    if (lists_detail::HaveAvx2()) return lists_detail::IsIncludeAvx2(needle, list);
    if (split_detail::HaveSse2()) return lists_detail::IsIncludeSse2(needle, list);
  }
  return lists_detail::IsIncludeWalk(needle, list, true);
}

namespace {

// Reads the 1..kShortDecimalDigits decimal digits at s[p..n) into `value` and
// returns the position after them; returns p itself when no digit stands at
// p, or when more digits follow than that (the full rule reads those).
inline std::size_t ReadDigitsAt(const char* s, std::size_t p, std::size_t n,
                                std::uint32_t& value) noexcept {
  std::uint32_t v = 0;
  std::size_t q = p;
  for (; q < n; ++q) {
    const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(s[q])) - '0';
    if (d > 9) break;
    if (q - p == kShortDecimalDigits) return p;
    v = v * 10 + d;  // below 10^9: no overflow
  }
  value = v;
  return q;
}

}  // namespace

bool lists_detail::IsNumberListSingle(std::string_view list) noexcept {
  return list.find_first_of(",-") == std::string_view::npos;
}

std::int32_t IsKeyGenInStr(std::string_view list, std::int32_t key) noexcept {
  using lists_detail::KeyInItem;
  if (lists_detail::IsNumberListSingle(list)) {
    return ParseIntOrZero(list) == key ? 1 : 0;
  }
  // The cursor's walk, with the common items read where they stand: an
  // unquoted item of 1..9 decimal digits, or of 1..9 digits, a dash and 1..9
  // digits, ended by a comma, a blank or the end of the text. The full rule
  // reads such an item the same way (no sign, prefix or blank, leading zeros
  // add nothing, below 10^9 so in range), so it is compared at once, without
  // cutting it first. Any other item is cut by the cursor itself, started
  // where the item starts, and read by KeyInItem, as the walk that cuts every item would read it.
  // The steps between items are the cursor's: one comma after an item is its
  // separator, blanks around items are skipped, and a comma where an item
  // starts is an empty item (read as 0).
  using split_detail::IsBlank;
  using split_detail::kEndsItem;
  const char* const s = list.data();
  const std::size_t n = list.size();
  std::size_t p = 0;
  bool first = true;
  while (p < n) {
    if (!first && s[p] == ',') ++p;
    while (p < n && IsBlank(s[p])) ++p;
    if (p >= n) {
      // The text ends after a separator: an empty last item, read as 0.
      return !first && key == 0 ? 1 : 0;
    }
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    std::size_t end = p;
    bool match = false;
    const std::size_t q = ReadDigitsAt(s, p, n, lo);
    if (q != p) {
      if (q == n || kEndsItem(s[q])) {
        end = q;
        match = static_cast<std::int32_t>(lo) == key;
      } else if (s[q] == '-') {
        const std::size_t r = ReadDigitsAt(s, q + 1, n, hi);
        if (r != q + 1 && (r == n || kEndsItem(s[r]))) {
          end = r;
          match = static_cast<std::int32_t>(lo) <= key && key <= static_cast<std::int32_t>(hi);
        }
      }
    }
    if (end == p) {
      // Read as the first item of the rest of the text: a comma here is then
      // an empty item, not a separator, as it is for the cursor here.
      CommaListCursor rest(list.substr(p));
      RawCommaItem item;
      rest.Next(item);  // true: a byte other than a blank stands at p
      match = KeyInItem(item.raw, key);
      end = p + rest.Offset();
    }
    if (match) return 1;
    p = end;
    while (p < n && IsBlank(s[p])) ++p;
    first = false;
  }
  return 0;
}

}  // namespace velmo
