// The x87 control word, held for the length of a computation that is defined
// in the 80-bit extended format.
#pragma once

#include <cstdint>

namespace velmo {

// Holds the x87 control word at "extended precision, round to nearest" for
// its lifetime and puts the caller's control word back afterwards, so a
// computation defined in the 80-bit format gives the same answer whatever
// precision or rounding the calling server thread has set, and the thread
// gets its own setting back. Exception masks are left as they are.
class ExtendedPrecisionScope {
 public:
  ExtendedPrecisionScope() noexcept {
    __asm__ __volatile__("fnstcw %0" : "=m"(saved_));
    std::uint16_t wanted = static_cast<std::uint16_t>((saved_ & ~0x0F00u) | 0x0300u);
    __asm__ __volatile__("fldcw %0" : : "m"(wanted));
  }
  ~ExtendedPrecisionScope() { __asm__ __volatile__("fldcw %0" : : "m"(saved_)); }
  ExtendedPrecisionScope(const ExtendedPrecisionScope&) = delete;
  ExtendedPrecisionScope& operator=(const ExtendedPrecisionScope&) = delete;

 private:
  std::uint16_t saved_{};
};

}  // namespace velmo
