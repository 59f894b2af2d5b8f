// The 16-byte walks the SSE2 case kernel and the SSSE3 code-page kernel share
// (kernels_sse2.cpp, kernels_ssse3.cpp): each instantiates them with its own
// 16-byte map, in its own file, built with its own instruction set. Everything
// here has internal linkage, so no copy built in one kernel file can stand in
// for another's (text/kernels.h says why that matters, and what a header a
// kernel file includes may hold).
//
// A map is a class with
//   __m128i operator()(__m128i x) const   the map on 16 bytes, and
//   static constexpr bool kAsciiStays     true when it keeps every byte below
//                                         0x80, so that the NUL walk leaves
//                                         blocks of ASCII as they are;
// the walks take the same map's 256-entry table for the bytes they convert one
// at a time.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace velmo::kernels {
namespace {

// Whole 16-byte blocks with unaligned loads and stores, then the last bytes
// one at a time through the table.
template <class Map16>
void Sized16(char* text, std::size_t size, const Map16& map, const unsigned char* table) noexcept {
  char* p = text;
  std::size_t left = size;
  for (; left >= 16; left -= 16, p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), map(x));
  }
  for (auto* u = reinterpret_cast<unsigned char*>(p); left != 0; --left, ++u) *u = table[*u];
}

// One aligned block: converted and stored whole when it holds no NUL (true:
// go on), else only its bytes before the NUL are rewritten, in place, one at
// a time through the table (false: done). The last block goes through no
// buffer on the stack, so nothing outside the text is touched in it; and
// although the NUL walk runs uninstrumented (see below), a memcpy out of such
// a buffer is still checked by AddressSanitizer, which reported it as
// stack-use-after-scope in the sanitizer build.
template <class Map16>
__attribute__((always_inline)) inline bool Block16(char* p, __m128i x, const Map16& map,
                                                   const unsigned char* table) {
  const unsigned nul =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())));
  if (nul == 0) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), map(x));
    return true;
  }
  auto* u = reinterpret_cast<unsigned char*>(p);
  for (const unsigned char* end = u + __builtin_ctz(nul); u != end; ++u) *u = table[*u];
  return false;
}

// One pass to the NUL. Bytes up to the first 16-byte boundary go one at a
// time, then one aligned 16-byte block if needed to reach a 32-byte boundary;
// from there two aligned blocks are loaded at a time and tested together for
// a NUL; when they hold none they are left alone if the map keeps ASCII and
// all 32 bytes are ASCII, else converted and stored whole. In the block
// holding the NUL only the bytes before the NUL are converted.
//
// An aligned 16-byte load, and an aligned pair of them, never crosses a page,
// so the bytes read past the NUL lie on the page the NUL is on and the load
// cannot fault (the C library's own strlen reads the same way). Those bytes
// are never used and never written. AddressSanitizer would still report such
// a load when the block reaches into a redzone, so the walk, and each
// NUL-terminated kernel built on it, is left uninstrumented; the plain paths
// and the sized forms, which touch exactly the text, are instrumented as
// usual and the unit tests run every path.
template <class Map16>
__attribute__((no_sanitize_address)) char* NulWalk16(char* text, const Map16& map,
                                                     const unsigned char* table) noexcept {
  char* p = text;
  while ((reinterpret_cast<std::uintptr_t>(p) & 15u) != 0) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == 0) return text;
    *p++ = static_cast<char>(table[c]);
  }
  if ((reinterpret_cast<std::uintptr_t>(p) & 16u) != 0) {
    if (!Block16(p, _mm_load_si128(reinterpret_cast<const __m128i*>(p)), map, table)) return text;
    p += 16;
  }
  for (;; p += 32) {
    const __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i x1 = _mm_load_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i any_nul = _mm_cmpeq_epi8(_mm_min_epu8(x0, x1), _mm_setzero_si128());
    if (_mm_movemask_epi8(any_nul) != 0) {
      if (Block16(p, x0, map, table)) Block16(p + 16, x1, map, table);
      return text;
    }
    if constexpr (Map16::kAsciiStays) {
      if (_mm_movemask_epi8(_mm_or_si128(x0, x1)) == 0) continue;  // all ASCII: nothing changes
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(p), map(x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), map(x1));
  }
}

}  // namespace
}  // namespace velmo::kernels
