/*
 * Builds CommaItem values from the cursor's raw items, copying only items with doubled quotes into
 * owned storage, and collects a whole list's items in order.
 */
#include "list_split.h"

namespace velmo {

CommaItem::CommaItem(const RawCommaItem& raw) : view_(raw.raw) {
  if (raw.doubled_quotes) {
    own_.resize(UnquotedSize(raw));
    CopyItem(raw, own_.data());
    owns_ = true;
  }
}

std::vector<CommaItem> SplitCommaList(std::string_view text) {
  std::vector<CommaItem> items;
  CommaListCursor cursor(text);
  RawCommaItem raw;
  while (cursor.Next(raw)) {
    items.emplace_back(raw);
  }
  return items;
}

}  // namespace velmo
