// The byte masks of lists/list_blocks.h from two 16-byte SSE2 loads, for the
// two SSE2 kernel files (with and without POPCNT); each has its own copy.
#pragma once

#include "lists/list_blocks.h"
#include "lists/list_bytes.h"

#include <emmintrin.h>

#include <cstdint>

namespace velmo::kernels {
namespace {

[[gnu::always_inline]] inline std::uint32_t Mask32(__m128i lo, __m128i hi) noexcept {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(lo)) |
         (static_cast<std::uint32_t>(_mm_movemask_epi8(hi)) << 16);
}

// Blanks are the bytes above 0 and below kLastBlank + 1 as signed bytes
// (0x80..0xFF are negative, so never blanks).
[[gnu::always_inline]] inline ByteMasks ClassifySse2(const char* p) noexcept {
  const __m128i zero = _mm_setzero_si128();
  const __m128i past_blanks = _mm_set1_epi8(static_cast<char>(list_bytes::kLastBlank + 1));
  const __m128i comma = _mm_set1_epi8(list_bytes::kComma);
  const __m128i quote = _mm_set1_epi8(list_bytes::kQuote);
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  ByteMasks m;
  m.blank = Mask32(_mm_and_si128(_mm_cmpgt_epi8(lo, zero), _mm_cmplt_epi8(lo, past_blanks)),
                   _mm_and_si128(_mm_cmpgt_epi8(hi, zero), _mm_cmplt_epi8(hi, past_blanks)));
  m.comma = Mask32(_mm_cmpeq_epi8(lo, comma), _mm_cmpeq_epi8(hi, comma));
  m.quote = Mask32(_mm_cmpeq_epi8(lo, quote), _mm_cmpeq_epi8(hi, quote));
  return m;
}

}  // namespace
}  // namespace velmo::kernels
