/*
 * Reads the processor's features once, on the first call, into a function-local static built by a
 * lambda, and gives every later caller that same read-only copy.
 */
#include "platform/cpu.h"

namespace velmo::cpu {

const Features& Supported() noexcept {
  static const Features features = [] {
    __builtin_cpu_init();  // harmless when the runtime's own initialiser has already run
    Features f;
    f.sse2 = __builtin_cpu_supports("sse2") != 0;
    f.ssse3 = __builtin_cpu_supports("ssse3") != 0;
    f.popcnt = __builtin_cpu_supports("popcnt") != 0;
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    // Set only when F, BW and VBMI are all reported; if any one is missing, the flag stays false.
    f.avx512_vbmi = __builtin_cpu_supports("avx512f") != 0 &&
                    __builtin_cpu_supports("avx512bw") != 0 &&
                    __builtin_cpu_supports("avx512vbmi") != 0;
    return f;
  }();
  return features;
}

}  // namespace velmo::cpu
