#include "lists/split.h"

#include "platform/cpu.h"

#include <emmintrin.h>

#include <cstring>

namespace velmo {

namespace split_detail {

bool HaveSse2() noexcept { return cpu::Supported().sse2; }

__attribute__((target("sse2"))) std::size_t PlainItemEndSse2(const char* s, std::size_t p,
                                                               std::size_t n) noexcept {
  const __m128i comma = _mm_set1_epi8(kComma);
  const __m128i zero = _mm_setzero_si128();
  const __m128i past_blanks = _mm_set1_epi8(0x21);
  while (p <= n && n - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
    // Blanks 0x01..0x20 are the bytes above 0 and below 0x21 as signed bytes;
    // 0x80..0xFF are negative and so never blanks.
    const __m128i blank = _mm_and_si128(_mm_cmpgt_epi8(x, zero), _mm_cmplt_epi8(x, past_blanks));
    const __m128i stop = _mm_or_si128(blank, _mm_cmpeq_epi8(x, comma));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask != 0) {
      return p + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    p += 16;
  }
  return PlainItemEnd(s, p, n);
}

}  // namespace split_detail

namespace {

constexpr char kQuote = split_detail::kQuote;

}  // namespace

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
