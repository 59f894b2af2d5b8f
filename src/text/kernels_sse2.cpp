// The case maps 16 bytes at a time, as range tests (text/case_ranges.h).
// Compiled with -msse2; nothing here runs unless the processor reported SSE2
// (text/case.cpp chooses). text/kernels.h says what this file may include.
#include "text/case_ranges.h"
#include "text/kernels.h"
#include "text/walk16.h"

#include <emmintrin.h>

#include <cstddef>

namespace velmo::kernels {
namespace {

// 0xFF in each byte where first <= x <= last (unsigned), else 0: x is moved
// so that `first` lands on -128, and one signed compare tells the range.
__attribute__((always_inline)) inline __m128i ByteInRange(__m128i x, unsigned char first,
                                                          unsigned char last) {
  const __m128i moved = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - first)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + (last - first + 1))));
}

struct UpperCase16 {
  static constexpr bool kAsciiStays = false;
  __attribute__((always_inline)) __m128i operator()(__m128i x) const {
    using R = UpperRanges;
    const __m128i flipped = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(R::kFlip)));
    const __m128i letter = _mm_or_si128(ByteInRange(x, R::kAsciiFirst, R::kAsciiLast),
                                        ByteInRange(flipped, R::kHighFirst, R::kHighLast));
    const __m128i shifted =
        _mm_sub_epi8(x, _mm_and_si128(letter, _mm_set1_epi8(static_cast<char>(R::kShift))));
    const __m128i ff = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(R::kFF)));
    return _mm_andnot_si128(_mm_and_si128(ff, _mm_set1_epi8(static_cast<char>(R::kFFClear))), shifted);
  }
};

struct LowerCase16 {
  static constexpr bool kAsciiStays = false;
  __attribute__((always_inline)) __m128i operator()(__m128i x) const {
    using R = LowerRanges;
    const __m128i hole = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(R::kHighHole)));
    const __m128i letter = _mm_or_si128(ByteInRange(x, R::kAsciiFirst, R::kAsciiLast),
                                        _mm_andnot_si128(hole, ByteInRange(x, R::kHighFirst, R::kHighLast)));
    return _mm_add_epi8(x, _mm_and_si128(letter, _mm_set1_epi8(static_cast<char>(R::kShift))));
  }
};

}  // namespace

void UpperCaseSse2(char* text, std::size_t size, const unsigned char* table) noexcept {
  Sized16(text, size, UpperCase16{}, table);
}

void LowerCaseSse2(char* text, std::size_t size, const unsigned char* table) noexcept {
  Sized16(text, size, LowerCase16{}, table);
}

__attribute__((no_sanitize_address)) char* UpperCaseToNulSse2(char* text,
                                                              const unsigned char* table) noexcept {
  return NulWalk16(text, UpperCase16{}, table);
}

__attribute__((no_sanitize_address)) char* LowerCaseToNulSse2(char* text,
                                                              const unsigned char* table) noexcept {
  return NulWalk16(text, LowerCase16{}, table);
}

}  // namespace velmo::kernels
