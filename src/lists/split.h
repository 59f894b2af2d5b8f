// Comma lists: the one rule that cuts a string such as `1, 5-7,"a,b"` into its
// items. Every list function of the library reads its list through this file
// and nowhere else.
//
// The rule, in one pass from left to right:
//   - a comma separates items; blanks (bytes 0x01..0x20) around an item are
//     dropped, and a run of blanks between two items separates them as a comma
//     would (a comma after such blanks belongs to the same gap);
//   - between two items exactly one comma is consumed, every further comma in
//     the same gap begins an empty item; a leading comma gives an empty first
//     item, a trailing comma an empty last item; empty or blank-only text has
//     no items;
//   - a double quote as the first byte of an item opens a quoted item, which
//     runs to the next quote that is not doubled (or to the end of the text),
//     keeps its commas and blanks, and stands `""` for one `"`; anywhere else a
//     quote is an ordinary byte; bytes right after a closing quote begin a new
//     item;
//   - items keep their order and their duplicates; bytes 0x80..0xFF are
//     ordinary bytes.
#pragma once

#include "lists/kernels.h"
#include "lists/list_bytes.h"

#include <cstddef>
#include <string_view>

namespace velmo {

// One item as it stands in the text: a view of its bytes, without the quotes
// of a quoted item. When `doubled_quotes` is set, `raw` still holds `""` pairs
// that stand for one quote each (taken left to right, without overlap); the
// item's own bytes are then those of Unquoted(raw).
struct RawCommaItem {
  std::string_view raw;
  bool doubled_quotes = false;
};

namespace split_detail {

constexpr char kComma = list_bytes::kComma;
constexpr char kQuote = list_bytes::kQuote;

// Bytes 0x01..0x20: the space, tab, CR, LF and the other control characters.
constexpr bool IsBlank(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  return b >= list_bytes::kFirstBlank && b <= list_bytes::kLastBlank;
}
static_assert(IsBlank(' ') && IsBlank('\t') && IsBlank('\r') && IsBlank('\n') && IsBlank('\x01'));
static_assert(!IsBlank('\0') && !IsBlank('!') && !IsBlank('\x7F') && !IsBlank('\x80') &&
              !IsBlank('\xFF'));

// The bytes that end an unquoted item: the comma and the blanks, one table
// lookup per byte.
struct StopTable {
  bool stop[256] = {};
  constexpr StopTable() {
    for (int b = 0; b < 256; ++b) {
      stop[b] = IsBlank(static_cast<char>(b)) || b == kComma;
    }
  }
  constexpr bool operator()(char c) const noexcept { return stop[static_cast<unsigned char>(c)]; }
};
inline constexpr StopTable kEndsItem{};
static_assert(kEndsItem(',') && kEndsItem(' ') && kEndsItem('\x01') && kEndsItem('\x20'));
static_assert(!kEndsItem('\0') && !kEndsItem('"') && !kEndsItem('-') && !kEndsItem('\x21') &&
              !kEndsItem('\x7F') && !kEndsItem('\x80') && !kEndsItem('\xFF'));

// The end of an unquoted item whose bytes begin at `p` (p <= n): the position
// of the first comma or blank at or after `p`, or `n`. Byte by byte.
inline std::size_t PlainItemEnd(const char* s, std::size_t p, std::size_t n) noexcept {
  while (p < n && !kEndsItem(s[p])) {
    ++p;
  }
  return p;
}

// The same answer, 16 bytes at a time while 16 bytes remain (the kernel
// kernels::ItemEndSse2, whose loads stay within s[p..n)), then byte by byte.
// Runs only where HaveSse2() is true.
inline std::size_t PlainItemEndSse2(const char* s, std::size_t p, std::size_t n) noexcept {
  return kernels::ItemEndSse2(s, p, n);
}

// Whether the processor has SSE2, asked once.
bool HaveSse2() noexcept;

// Below this many bytes left in the text the byte walk is used: the
// vectorised walk reads 16 at a time.
inline constexpr std::size_t kWideScanMin = kernels::kSse2Block;

// The cursor reads this many bytes of an unquoted item itself before it hands
// the rest to the 16-byte scan: short items never pay for the call.
inline constexpr std::size_t kHeadBytes = 8;

}  // namespace split_detail

// Walks a list item by item, without allocating. Next() gives the items in
// order, one at a time by the rule above, so a caller may stop as soon as it
// has its answer. The text must outlive the cursor and its items.
class CommaListCursor {
 public:
  explicit CommaListCursor(std::string_view text) noexcept
      : text_(text), wide_(split_detail::HaveSse2()) {}

  // The same walk with the SSE2 scan of unquoted items turned off (`wide`
  // false) or left as the processor allows (true); the tests run both.
  CommaListCursor(std::string_view text, bool wide) noexcept
      : text_(text), wide_(wide && split_detail::HaveSse2()) {}

  // The next item, or false when the list has no more items. Inline: the
  // lookups call it once per item.
  bool Next(RawCommaItem& item) noexcept {
    using split_detail::IsBlank;
    const std::size_t n = text_.size();
    const char* s = text_.data();
    if (done_ || pos_ >= n) {
      done_ = true;
      return false;
    }
    std::size_t p = pos_;
    // One comma separates this item from the one before it.
    if (!first_ && s[p] == split_detail::kComma) {
      ++p;
    }
    while (p < n && IsBlank(s[p])) {
      ++p;
    }
    if (p >= n) {
      // Text ended after a separator: an empty last item. Blank-only text
      // that never had an item has none.
      done_ = true;
      if (first_) {
        return false;
      }
      item = RawCommaItem{std::string_view{}, false};
      return true;
    }
    if (s[p] == split_detail::kQuote) {
      // Runs to the first quote not doubled, or to the end of the text.
      const std::size_t start = p + 1;
      bool doubled = false;
      const std::size_t q = QuotedEnd(start, doubled);
      item = RawCommaItem{std::string_view(s + start, q - start), doubled};
      p = q < n ? q + 1 : n;
    } else {
      // Up to the first blank or comma; that byte is left for what follows.
      // Short items end within the first bytes, read here; the rest of a
      // longer item goes 16 bytes at a time where that is on. Items of a list
      // tend to be alike, so after a long item the next one goes to the
      // 16-byte scan at once. Every way finds the same first comma or blank.
      const std::size_t start = p;
      if (long_items_ && wide_ && n - p >= split_detail::kWideScanMin) {
        p = split_detail::PlainItemEndSse2(s, p, n);
      } else {
        const std::size_t head =
            n - p > split_detail::kHeadBytes ? p + split_detail::kHeadBytes : n;
        p = split_detail::PlainItemEnd(s, p, head);
        if (p == head && p < n) {
          p = wide_ && n - p >= split_detail::kWideScanMin
                  ? split_detail::PlainItemEndSse2(s, p, n)
                  : split_detail::PlainItemEnd(s, p, n);
        }
      }
      long_items_ = p - start >= split_detail::kHeadBytes;
      item = RawCommaItem{std::string_view(s + start, p - start), false};
    }
    while (p < n && IsBlank(s[p])) {
      ++p;
    }
    first_ = false;
    pos_ = p;
    return true;
  }

  // Where the walk stands in the text: after the last item given and the
  // blanks behind it (0 before the first item).
  std::size_t Offset() const noexcept { return pos_; }

 private:
  // The position of the quote that closes a quoted item whose bytes begin at
  // `start` (the first quote not doubled), or the text's size when none does;
  // sets `doubled` when the item holds a doubled quote.
  std::size_t QuotedEnd(std::size_t start, bool& doubled) const noexcept;

  std::string_view text_;
  std::size_t pos_ = 0;
  bool wide_ = false;
  bool long_items_ = false;  // the last unquoted item had kHeadBytes or more
  bool first_ = true;
  bool done_ = false;
};

// The number of bytes of an item once its `""` pairs stand for one quote.
std::size_t UnquotedSize(const RawCommaItem& item) noexcept;

// Whether the item's bytes equal `s` exactly (length and bytes, case counts),
// compared on the fly without building the item.
bool ItemEquals(const RawCommaItem& item, std::string_view s) noexcept;

// Writes the item's UnquotedSize(item) bytes to `out` (no NUL is added).
void CopyItem(const RawCommaItem& item, char* out) noexcept;

}  // namespace velmo
