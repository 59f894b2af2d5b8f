// What the processor offers the vectorised text and list paths, asked once.
#pragma once

namespace velmo::cpu {

struct Features {
  bool sse2 = false;
  bool ssse3 = false;
  bool popcnt = false;
  bool avx2 = false;
  // AVX-512 F, BW and VBMI together: the byte permutes and their masks.
  bool avx512_vbmi = false;
};

// The features of this processor, read at the first call (thread-safe) and
// only read afterwards. The run-time library reports AVX2 and AVX-512 only
// when the system also saves their registers, so a feature reported here may
// be used.
const Features& Supported() noexcept;

}  // namespace velmo::cpu
