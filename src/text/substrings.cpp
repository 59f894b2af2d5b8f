#include "text/substrings.h"

#include <algorithm>
#include <limits>

namespace velmo {

std::int32_t StrLength(std::string_view s) noexcept {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::min(s.size(), kMax));
}

std::optional<std::string_view> SubStr(std::string_view s, std::int32_t start,
                                       std::int32_t count) noexcept {
  // 64-bit throughout: start - 1 and i + n cannot overflow for any 32-bit
  // start and count, and a length above INT32_MAX still compares correctly.
  const auto len = static_cast<std::int64_t>(s.size());
  if (start > len) {
    return std::nullopt;
  }
  const std::int64_t i = std::max<std::int64_t>(std::int64_t{start} - 1, 0);  // [0, len - 1] or 0
  std::int64_t n = count;
  if (n > len || i + n > len) {
    n = len - i;  // [0, len]
  }
  if (n <= 0) {
    return std::string_view{};
  }
  // i + n <= len here, so the piece lies inside s.
  return std::string_view{s.data() + i, static_cast<std::size_t>(n)};
}

std::string_view GetPostfix(std::string_view s, std::string_view prefix) noexcept {
  if (!prefix.empty() && s.starts_with(prefix)) {
    s.remove_prefix(prefix.size());
  }
  return s;
}

}  // namespace velmo
