// The list kernel that needs SSE2 and POPCNT, compiled with -msse2 -mpopcnt:
// GetCommaText's count of item starts, 32 bytes at a time
// (lists/list_blocks.h), counting with POPCNT. It runs only where
// cpu::Supported() reports both (lists/kernels.h); kernels_sse2.cpp has the
// same count for processors with SSE2 alone.
#include "lists/kernels.h"
#include "lists/list_blocks.h"
#include "lists/list_blocks_sse2.h"

#include <cstddef>
#include <cstdint>

namespace velmo::kernels {

namespace {

struct Sse2Popcnt {
  static ByteMasks Classify(const char* p) noexcept { return ClassifySse2(p); }
  static unsigned Popcount(std::uint32_t x) noexcept {
    return static_cast<unsigned>(__builtin_popcount(x));
  }
};

}  // namespace

int CountStartsSse2Popcnt(const char* s, std::size_t n, std::size_t& start, std::int32_t& item,
                          std::int32_t index) noexcept {
  return CountStarts<Sse2Popcnt>(s, n, start, item, index);
}

}  // namespace velmo::kernels
