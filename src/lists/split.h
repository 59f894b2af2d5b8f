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

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// One item as it stands in the text: a view of its bytes, without the quotes
// of a quoted item. When `doubled_quotes` is set, `raw` still holds `""` pairs
// that stand for one quote each (taken left to right, without overlap); the
// item's own bytes are then those of Unquoted(raw).
struct RawCommaItem {
  std::string_view raw;
  bool doubled_quotes = false;
};

// Walks a list item by item, without allocating. Next() gives the items in
// order, exactly those of SplitCommaList(text), so a caller may stop as soon
// as it has its answer. The text must outlive the cursor and its items.
class CommaListCursor {
 public:
  explicit CommaListCursor(std::string_view text) noexcept : text_(text) {}

  // The next item, or false when the list has no more items.
  bool Next(RawCommaItem& item) noexcept;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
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

// One item of a split list. It views the input when its bytes stand there as
// they are; only an item with doubled quotes holds bytes of its own.
class CommaItem {
 public:
  explicit CommaItem(const RawCommaItem& raw);
  std::string_view text() const noexcept { return owns_ ? std::string_view(own_) : view_; }

 private:
  std::string_view view_;
  std::string own_;
  bool owns_ = false;
};

// The items of `text` in order, duplicates and empty items kept. The views in
// the result point into `text`. Throws std::bad_alloc when memory runs out.
std::vector<CommaItem> SplitCommaList(std::string_view text);

}  // namespace velmo
