// The list kernels that need SSE2 alone, compiled with -msse2: the cursor's
// 16-byte scan of an unquoted item, the 16-byte IN_LIST search, and
// GetCommaText's count of item starts for processors without POPCNT. They run
// only where cpu::Supported().sse2 holds (lists/kernels.h).
#include "lists/include_search.h"
#include "lists/kernels.h"
#include "lists/list_blocks.h"
#include "lists/list_blocks_sse2.h"
#include "lists/number_blocks.h"
#include "lists/list_bytes.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace velmo::kernels {

namespace {

// 16 positions a block, for the IN_LIST search (lists/include_search.h).
struct Sse2 {
  using Vec = __m128i;
  static constexpr std::size_t kBlock = kSse2Block;
  static Vec Load(const char* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Vec Splat(char c) noexcept { return _mm_set1_epi8(c); }
  static Vec Equal(Vec a, Vec b) noexcept { return _mm_cmpeq_epi8(a, b); }
  static std::uint32_t MoveMask(Vec v) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
  }
};

// The count of item starts with the bits counted by shifts and masks.
struct Sse2Count {
  static ByteMasks Classify(const char* p) noexcept { return ClassifySse2(p); }
  static unsigned Popcount(std::uint32_t x) noexcept {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (x * 0x01010101u) >> 24;
  }
};

// The masks of IN_NUMBER_LIST's 32-byte windows: two 16-byte loads.
struct Sse2Numbers {
  [[gnu::always_inline]] static NumberMasks Classify(const char* p, char first) noexcept {
    const __m128i zero = _mm_setzero_si128();
    const __m128i past_blanks = _mm_set1_epi8(static_cast<char>(list_bytes::kLastBlank + 1));
    const __m128i comma = _mm_set1_epi8(list_bytes::kComma);
    const __m128i below_digits = _mm_set1_epi8('0' - 1);
    const __m128i past_digits = _mm_set1_epi8('9' + 1);
    const __m128i dash = _mm_set1_epi8('-');
    const __m128i digit0 = _mm_set1_epi8('0');
    const __m128i key0 = _mm_set1_epi8(first);
    NumberMasks m{0, 0, 0, 0, 0, 0};
    for (int half = 0; half < 2; ++half) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * half));
      const unsigned shift = 16u * static_cast<unsigned>(half);
      const __m128i blank = _mm_and_si128(_mm_cmpgt_epi8(x, zero), _mm_cmplt_epi8(x, past_blanks));
      m.stop |= static_cast<std::uint32_t>(
                    _mm_movemask_epi8(_mm_or_si128(blank, _mm_cmpeq_epi8(x, comma))))
                << shift;
      m.digit |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(
                     _mm_cmpgt_epi8(x, below_digits), _mm_cmplt_epi8(x, past_digits))))
                 << shift;
      m.dash |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, dash))) << shift;
      m.zero |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, digit0))) << shift;
      m.first |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, key0))) << shift;
      m.below |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(x, key0))) << shift;
    }
    return m;
  }
};

}  // namespace

std::size_t ItemEndSse2(const char* s, std::size_t p, std::size_t n) noexcept {
  const __m128i comma = _mm_set1_epi8(list_bytes::kComma);
  const __m128i zero = _mm_setzero_si128();
  const __m128i past_blanks = _mm_set1_epi8(static_cast<char>(list_bytes::kLastBlank + 1));
  while (p <= n && n - p >= kSse2Block) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
    // Blanks 0x01..0x20 are the bytes above 0 and below 0x21 as signed bytes;
    // 0x80..0xFF are negative and so never blanks.
    const __m128i blank = _mm_and_si128(_mm_cmpgt_epi8(x, zero), _mm_cmplt_epi8(x, past_blanks));
    const __m128i stop = _mm_or_si128(blank, _mm_cmpeq_epi8(x, comma));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (mask != 0) {
      return p + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    p += kSse2Block;
  }
  // Fewer than 16 bytes left: byte by byte.
  while (p < n && !EndsItem(s[p])) {
    ++p;
  }
  return p;
}

int IncludeSearchSse2(const char* needle, std::size_t m, const char* s, std::size_t n) noexcept {
  return IncludeSearch<Sse2>(needle, m, s, n);
}

int CountStartsSse2(const char* s, std::size_t n, std::size_t& start, std::int32_t& item,
                    std::int32_t index) noexcept {
  return CountStarts<Sse2Count>(s, n, start, item, index);
}

int NumberSearchSse2(const char* s, std::size_t n, std::size_t& pos, const char* key,
                     std::size_t len) noexcept {
  return NumberSearch<Sse2Numbers>(s, n, pos, key, len);
}

}  // namespace velmo::kernels
