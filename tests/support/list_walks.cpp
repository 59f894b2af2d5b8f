#include "list_walks.h"

#include "lists/lookups.h"
#include "lists/split.h"

namespace velmo::reference {

std::string_view GetCommaTextWalk(std::string_view list, std::int32_t index, std::string& storage) {
  if (index < 0) {
    return {};
  }
  CommaListCursor cursor(list);
  RawCommaItem item;
  for (std::int32_t i = 0;; ++i) {
    if (!cursor.Next(item)) {
      return {};  // fewer items than index + 1
    }
    if (i == index) break;
  }
  return lists_detail::ItemText(item, storage);
}

std::int32_t IsKeyGenInStrWalk(std::string_view list, std::int32_t key) noexcept {
  if (lists_detail::IsNumberListSingle(list)) {
    return ParseIntOrZero(list) == key ? 1 : 0;
  }
  // Numbers are read from the item's bytes as they stand in the text. For an
  // item with doubled quotes this reads the same: the quotes come in pairs
  // that never straddle a dash, and a piece that holds a quote, either one or
  // two, is not a number.
  CommaListCursor cursor(list);
  RawCommaItem item;
  while (cursor.Next(item)) {
    if (lists_detail::KeyInItem(item.raw, key)) return 1;
  }
  return 0;
}

}  // namespace velmo::reference
