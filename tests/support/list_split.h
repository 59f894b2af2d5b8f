// The whole split of a comma list into a vector of items, by the cursor of
// lists/split.h. The library itself walks its lists item by item and never
// needs the whole split, so this is not shipped in it; the tests, the fuzz
// targets and the benchmarks use it as the plain answer to hold the lookups to.
#pragma once

#include "lists/split.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmo {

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
