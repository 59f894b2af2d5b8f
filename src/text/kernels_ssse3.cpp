// The code-page maps 16 bytes at a time, the high half as byte shuffles.
// Compiled with -mssse3; nothing here runs unless the processor reported SSSE3
// (text/codepage.cpp chooses). text/kernels.h says what this file may include.
//
// ---- The high half as eight 16-entry shuffles ----------------------------------
//
// Bytes below 0x80 never change. For a high byte x, let y = x - 0x80 (0..127),
// row r = y / 16 and column y % 16. A byte shuffle looks up a 16-entry table
// by the low four bits of each index byte, and gives 0 where the index has
// its top bit set. Shuffling table i by y - 16 * i therefore gives an entry
// exactly for the rows r >= i (y - 16 * i is 0..127 there, negative below),
// always at the byte's column. The tables hold differences: table 0 holds
// row 0's changes (what to XOR onto x), table i row i's changes XOR row
// (i - 1)'s, so the XOR of the shuffles of tables 0..r is row r's change.
// For bytes below 0x80 (y of 128..255) the shuffles give stray entries; they
// are masked off by the byte's own top bit. text/codepage.cpp builds the
// tables and proves at compile time that these steps give its byte tables.
// Neither map changes 0x80..0x9F, so tables 0 and 1 are all zero and only
// tables kFirstShuffleRow..7 are shuffled.
#include "text/kernels.h"
#include "text/walk16.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstddef>

namespace velmo::kernels {
namespace {

// The shuffle tables kFirstShuffleRow..7, listed as a type.
template <int... I>
struct Rows {};

class CodePage16 {
 public:
  static constexpr bool kAsciiStays = true;

  explicit CodePage16(const unsigned char* rows) : rows_(rows) {}

  __attribute__((always_inline)) __m128i operator()(__m128i x) const {
    const __m128i y = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i change = Changes(y, Rows<2, 3, 4, 5, 6, 7>{});
    const __m128i high = _mm_cmplt_epi8(x, _mm_setzero_si128());
    return _mm_xor_si128(x, _mm_and_si128(change, high));
  }

 private:
  static_assert(kFirstShuffleRow == 2, "the rows listed above start at kFirstShuffleRow");

  // Adds table `I`'s entries for the rows from I on.
  template <int I>
  __attribute__((always_inline)) __m128i AddRow(__m128i change, __m128i y) const {
    const __m128i table =
        _mm_load_si128(reinterpret_cast<const __m128i*>(rows_ + 16 * (I - kFirstShuffleRow)));
    const __m128i index = _mm_sub_epi8(y, _mm_set1_epi8(static_cast<char>(16 * I)));
    return _mm_xor_si128(change, _mm_shuffle_epi8(table, index));
  }

  template <int... I>
  __attribute__((always_inline)) __m128i Changes(__m128i y, Rows<I...>) const {
    __m128i change = _mm_setzero_si128();
    ((change = AddRow<I>(change, y)), ...);
    return change;
  }

  const unsigned char* rows_;
};

}  // namespace

void CodePageSsse3(char* text, std::size_t size, const unsigned char* table,
                   const unsigned char* rows) noexcept {
  Sized16(text, size, CodePage16(rows), table);
}

__attribute__((no_sanitize_address)) char* CodePageToNulSsse3(char* text, const unsigned char* table,
                                                              const unsigned char* rows) noexcept {
  return NulWalk16(text, CodePage16(rows), table);
}

}  // namespace velmo::kernels
