/*
 * Holds the out-of-line parts of the comma-list cursor: the SSE2 check, the search for a quoted
 * item's closing quote, and three helpers that read an item's `""` pairs as one quote each (its
 * size, its equality with a string, its copy).
 */
#include "lists/split.h"

#include "platform/cpu.h"

#include <cstring>

namespace velmo {

namespace split_detail {

bool HaveSse2() noexcept { return cpu::Supported().sse2; }

}  // namespace split_detail

namespace {

constexpr char kQuote = split_detail::kQuote;

}  // namespace

// Jumps from quote to quote with memchr: a doubled pair is skipped and sets `doubled`, and a lone
// quote closes the item. In `a""b"` from 0, the pair at 1 is skipped and 4 is returned.
std::size_t CommaListCursor::QuotedEnd(std::size_t start, bool& doubled) const noexcept {
  const std::size_t n = text_.size();
  const char* s = text_.data();
  std::size_t q = start;
  for (;;) {
    const void* hit = q < n ? std::memchr(s + q, kQuote, n - q) : nullptr;
    if (hit == nullptr) {
      return n;
    }
    q = static_cast<std::size_t>(static_cast<const char*>(hit) - s);
    // A quote as the text's last byte has no partner, so it closes the item.
    if (q + 1 < n && s[q + 1] == kQuote) {
      doubled = true;
      q += 2;
      continue;
    }
    return q;
  }
}

std::size_t UnquotedSize(const RawCommaItem& item) noexcept {
  if (!item.doubled_quotes) {
    return item.raw.size();
  }
  std::size_t size = 0;
  // Each pair counts once: `a""b` gives 3.
  for (std::size_t i = 0; i < item.raw.size(); ++i, ++size) {
    if (item.raw[i] == kQuote && i + 1 < item.raw.size() && item.raw[i + 1] == kQuote) {
      ++i;
    }
  }
  return size;
}

bool ItemEquals(const RawCommaItem& item, std::string_view s) noexcept {
  if (!item.doubled_quotes) {
    return item.raw == s;
  }
  const std::string_view r = item.raw;
  std::size_t j = 0;
  for (std::size_t i = 0; i < r.size(); ++i, ++j) {
    if (j >= s.size() || r[i] != s[j]) {
      return false;
    }
    if (r[i] == kQuote && i + 1 < r.size() && r[i + 1] == kQuote) {
      ++i;
    }
  }
  // A longer `s` fails here.
  return j == s.size();
}

void CopyItem(const RawCommaItem& item, char* out) noexcept {
  const std::string_view r = item.raw;
  if (!item.doubled_quotes) {
    // An empty view may hold a null pointer, and memcpy with one is undefined even for zero bytes.
    if (!r.empty()) {
      std::memcpy(out, r.data(), r.size());
    }
    return;
  }
  for (std::size_t i = 0; i < r.size(); ++i) {
    *out++ = r[i];
    if (r[i] == kQuote && i + 1 < r.size() && r[i + 1] == kQuote) {
      ++i;
    }
  }
}

}  // namespace velmo
