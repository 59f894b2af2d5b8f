// The list kernels that need AVX2, compiled with -mavx2 -mpopcnt: the 32-byte
// IN_LIST search and GetCommaText's count of item starts. They run only where
// cpu::Supported() reports AVX2 (and, for the count, POPCNT; lists/kernels.h).
#include "lists/include_search.h"
#include "lists/kernels.h"
#include "lists/list_blocks.h"
#include "lists/list_bytes.h"
#include "lists/number_blocks.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace velmo::kernels {

namespace {

// 32 positions a block, for the IN_LIST search (lists/include_search.h).
struct Avx2 {
  using Vec = __m256i;
  static constexpr std::size_t kBlock = kAvx2Block;
  static Vec Load(const char* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Vec Splat(char c) noexcept { return _mm256_set1_epi8(c); }
  static Vec Equal(Vec a, Vec b) noexcept { return _mm256_cmpeq_epi8(a, b); }
  static std::uint32_t MoveMask(Vec v) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
};

// The masks of a 32-byte block for the count of item starts: one load.
struct Avx2Count {
  static ByteMasks Classify(const char* p) noexcept {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // Blanks are the bytes above 0 and below kLastBlank + 1 as signed bytes.
    const __m256i blank =
        _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_setzero_si256()),
                         _mm256_cmpgt_epi8(_mm256_set1_epi8(list_bytes::kLastBlank + 1), x));
    ByteMasks m;
    m.blank = static_cast<std::uint32_t>(_mm256_movemask_epi8(blank));
    m.comma = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(list_bytes::kComma))));
    m.quote = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(list_bytes::kQuote))));
    return m;
  }
  static unsigned Popcount(std::uint32_t x) noexcept {
    return static_cast<unsigned>(__builtin_popcount(x));
  }
};

// The masks of IN_NUMBER_LIST's 32-byte windows: one load.
struct Avx2Numbers {
  [[gnu::always_inline]] static NumberMasks Classify(const char* p, char first) noexcept {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const auto mask = [](__m256i v) {
      return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    };
    const __m256i blank =
        _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_setzero_si256()),
                         _mm256_cmpgt_epi8(_mm256_set1_epi8(list_bytes::kLastBlank + 1), x));
    NumberMasks m;
    m.stop = mask(_mm256_or_si256(blank, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(list_bytes::kComma))));
    m.digit = mask(_mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8('0' - 1)),
                                    _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), x)));
    m.dash = mask(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('-')));
    m.zero = mask(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('0')));
    m.first = mask(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(first)));
    m.below = mask(_mm256_cmpgt_epi8(_mm256_set1_epi8(first), x));
    return m;
  }
};

}  // namespace

int NumberSearchAvx2(const char* s, std::size_t n, std::size_t& pos, const char* key,
                     std::size_t len) noexcept {
  return NumberSearch<Avx2Numbers>(s, n, pos, key, len);
}

int CountStartsAvx2(const char* s, std::size_t n, std::size_t& start, std::int32_t& item,
                    std::int32_t index) noexcept {
  return CountStarts<Avx2Count>(s, n, start, item, index);
}

int IncludeSearchAvx2(const char* needle, std::size_t m, const char* s, std::size_t n) noexcept {
  return IncludeSearch<Avx2>(needle, m, s, n);
}

}  // namespace velmo::kernels
