// The code-page maps 64 bytes at a time with AVX-512 F, BW and VBMI.
// Compiled with -mavx512f -mavx512bw -mavx512vbmi; nothing here runs unless
// the processor and the system reported them (text/codepage.cpp chooses).
// text/kernels.h says what this file may include.
//
// Bytes below 0x80 never change; a high byte x is looked up in the 128 entries
// table[0x80..0xFF] by its low seven bits, which is what one two-register
// byte permute (vpermi2b) does for 64 bytes at once. Each byte's top bit,
// moved into a mask register, then selects the bytes that are written: only
// the high bytes are stored, with a masked store, and ASCII bytes are never
// written at all.
#include "text/kernels.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace velmo::kernels {
namespace {

// The 128-entry table in two registers (entries 0..63 and 64..127).
struct HighRegs {
  __m512i low;
  __m512i high;
};

__attribute__((always_inline)) inline HighRegs LoadHigh(const unsigned char* high) {
  return {_mm512_load_si512(high), _mm512_load_si512(high + 64)};
}

// Writes the converted bytes of `x` (the 64 bytes at p) where `store` has a
// bit; `store` must hold only high bytes' bits, so a byte's own top bit
// selects the upper table register and its low six the entry.
__attribute__((always_inline)) inline void StoreMapped(char* p, __mmask64 store, __m512i x,
                                                       const HighRegs& t) {
  _mm512_mask_storeu_epi8(p, store, _mm512_permutex2var_epi8(t.low, x, t.high));
}

// The byte positions 0..63, to make the masks of a block's first or last
// bytes with one compare: building a 64-bit mask by shifts takes two general
// registers in 32-bit code and a trip through the stack, which costs more than
// the rest of a short text's conversion.
struct alignas(64) BytePositions {
  unsigned char b[64];
};
constexpr BytePositions kBytePositions = [] {
  BytePositions positions{};
  for (unsigned i = 0; i < 64; ++i) positions.b[i] = static_cast<unsigned char>(i);
  return positions;
}();

// The bits of the positions from `n` on (n < 64).
__attribute__((always_inline)) inline __mmask64 FromPosition(std::size_t n) {
  return _mm512_cmpge_epu8_mask(_mm512_load_si512(kBytePositions.b),
                                _mm512_set1_epi8(static_cast<char>(n)));
}

// Whether a mask has no bit set; a test of the mask register itself (plain
// 64-bit arithmetic on a mask takes two general registers in 32-bit code).
__attribute__((always_inline)) inline bool None(__mmask64 m) { return _kortestz_mask64_u8(m, m) != 0; }

// The bits of the bytes below the lowest set bit of `nul` (all 64 when none):
// nul - 1 with the bit itself cleared, computed in mask registers.
__attribute__((always_inline)) inline __mmask64 BeforeFirst(__mmask64 nul) {
  return _kandn_mask64(nul, _kadd_mask64(nul, ~__mmask64{0}));
}

}  // namespace

// Whole 64-byte blocks with unaligned loads, then the last bytes with a
// masked load and store that touch exactly those bytes.
void CodePageAvx512(char* text, std::size_t size, const unsigned char* high) noexcept {
  const HighRegs t = LoadHigh(high);
  char* p = text;
  std::size_t left = size;
  for (; left >= 64; left -= 64, p += 64) {
    const __m512i x = _mm512_loadu_si512(p);
    StoreMapped(p, _mm512_movepi8_mask(x), x, t);
  }
  if (left != 0) {
    const __mmask64 inside = _knot_mask64(FromPosition(left));
    const __m512i x = _mm512_maskz_loadu_epi8(inside, p);
    StoreMapped(p, _kand_mask64(_mm512_movepi8_mask(x), inside), x, t);
  }
}

// One pass to the NUL over aligned 64-byte blocks, the first one from the
// 64-byte boundary at or below the text's start. In each block the bytes that
// are written are the high bytes from the text's start (first block only) and
// before the block's first NUL, with one masked store: no byte before the
// text, nor the NUL or any byte after it, is ever written. A block with no
// high byte is not stored at all.
//
// An aligned 64-byte load never crosses a page, so the bytes it reads before
// the text or past the NUL lie on a page that holds the text and cannot fault
// (the C library's own strlen reads the same way); they are never used and
// never written. AddressSanitizer would still report such a load when the
// block reaches into a redzone, so this one function is left uninstrumented,
// as the 16-byte walk is (text/walk16.h).
__attribute__((no_sanitize_address)) char* CodePageToNulAvx512(char* text,
                                                               const unsigned char* high) noexcept {
  const HighRegs t = LoadHigh(high);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(text);
  char* p = text - (start & 63u);
  const __mmask64 from_start = FromPosition(start & 63u);
  __m512i x = _mm512_load_si512(p);
  __mmask64 nul = _mm512_mask_testn_epi8_mask(from_start, x, x);
  __mmask64 store = _kand_mask64(from_start, _mm512_movepi8_mask(x));
  while (None(nul)) {
    if (!None(store)) StoreMapped(p, store, x, t);
    p += 64;
    x = _mm512_load_si512(p);
    nul = _mm512_testn_epi8_mask(x, x);
    store = _mm512_movepi8_mask(x);
  }
  store = _kand_mask64(store, BeforeFirst(nul));
  if (!None(store)) StoreMapped(p, store, x, t);
  return text;
}

}  // namespace velmo::kernels
