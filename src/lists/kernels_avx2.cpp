// The list kernel that needs AVX2, compiled with -mavx2: the 32-byte IN_LIST
// search. It runs only where cpu::Supported().avx2 holds (lists/kernels.h).
#include "lists/include_search.h"
#include "lists/kernels.h"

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

}  // namespace

int IncludeSearchAvx2(const char* needle, std::size_t m, const char* s, std::size_t n) noexcept {
  return IncludeSearch<Avx2>(needle, m, s, n);
}

}  // namespace velmo::kernels
