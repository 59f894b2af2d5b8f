#include "lists/split.h"

#include <cstring>

namespace velmo {

namespace {

constexpr char kComma = ',';
constexpr char kQuote = '"';

// Bytes 0x01..0x20: the space, tab, CR, LF and the other control characters.
constexpr bool IsBlank(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x01 && b <= 0x20;
}
static_assert(IsBlank(' ') && IsBlank('\t') && IsBlank('\r') && IsBlank('\n') && IsBlank('\x01'));
static_assert(!IsBlank('\0') && !IsBlank('!') && !IsBlank('\x7F') && !IsBlank('\x80') &&
              !IsBlank('\xFF'));

}  // namespace

bool CommaListCursor::Next(RawCommaItem& item) noexcept {
  const std::size_t n = text_.size();
  const char* s = text_.data();
  if (done_ || pos_ >= n) {
    done_ = true;
    return false;
  }
  std::size_t p = pos_;
  // One comma separates this item from the one before it.
  if (!first_ && s[p] == kComma) {
    ++p;
  }
  while (p < n && IsBlank(s[p])) {
    ++p;
  }
  if (p >= n) {
    // Text ended after a separator: an empty last item. Blank-only text that
    // never had an item has none.
    done_ = true;
    if (first_) {
      return false;
    }
    item = RawCommaItem{std::string_view{}, false};
    return true;
  }
  if (s[p] == kQuote) {
    // Runs to the first quote not doubled, or to the end of the text.
    const std::size_t start = p + 1;
    std::size_t q = start;
    bool doubled = false;
    for (;;) {
      const void* hit = q < n ? std::memchr(s + q, kQuote, n - q) : nullptr;
      if (hit == nullptr) {
        q = n;
        break;
      }
      q = static_cast<std::size_t>(static_cast<const char*>(hit) - s);
      if (q + 1 < n && s[q + 1] == kQuote) {
        doubled = true;
        q += 2;
        continue;
      }
      break;
    }
    item = RawCommaItem{text_.substr(start, q - start), doubled};
    p = q < n ? q + 1 : n;
  } else {
    // Up to the first blank or comma; that byte is left for what follows.
    const std::size_t start = p;
    while (p < n && s[p] != kComma && !IsBlank(s[p])) {
      ++p;
    }
    item = RawCommaItem{text_.substr(start, p - start), false};
  }
  while (p < n && IsBlank(s[p])) {
    ++p;
  }
  first_ = false;
  pos_ = p;
  return true;
}

std::size_t UnquotedSize(const RawCommaItem& item) noexcept {
  if (!item.doubled_quotes) {
    return item.raw.size();
  }
  std::size_t size = 0;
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
  return j == s.size();
}

void CopyItem(const RawCommaItem& item, char* out) noexcept {
  const std::string_view r = item.raw;
  if (!item.doubled_quotes) {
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
