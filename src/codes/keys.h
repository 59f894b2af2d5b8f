// The series number hidden in a key's digits, and the fixed password handed to
// SQL code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmo {

// One digit set per key position (index 0 is position 1), each an array of 8
// characters padded with NUL; the set is the characters before the first NUL.
// A digit at position p (2..8) that belongs to its set contributes 2^(p-2) to
// the series number.
//
//   position   1     2        3        4        5        6        7        8
//   set        ""    "01234"  "13579"  "24680"  "12458"  "23679"  "34670"  "45081"
//   bit        -     1        2        4        8        16       32       64
inline constexpr char LIMITATIONS[8][8] = {
    "", "01234", "13579", "24680", "12458", "23679", "34670", "45081",
};

namespace keys_detail {

constexpr bool IsDigitSet(const char (&set)[8]) {
  int count = 0;
  for (; count < 8 && set[count] != '\0'; ++count) {
    if (set[count] < '0' || set[count] > '9') return false;
    for (int j = 0; j < count; ++j) {
      if (set[j] == set[count]) return false;
    }
  }
  for (int k = count; k < 8; ++k) {
    if (set[k] != '\0') return false;  // NUL padding to the end
  }
  return count == 5;
}

constexpr bool IsEmptySet(const char (&set)[8]) {
  for (char c : set) {
    if (c != '\0') return false;
  }
  return true;
}

}  // namespace keys_detail

static_assert(sizeof(LIMITATIONS) == 8 * 8, "eight positions of 8 characters each");
static_assert(keys_detail::IsEmptySet(LIMITATIONS[0]), "position 1 has an empty set");
static_assert(keys_detail::IsDigitSet(LIMITATIONS[1]) && keys_detail::IsDigitSet(LIMITATIONS[2]) &&
                  keys_detail::IsDigitSet(LIMITATIONS[3]) &&
                  keys_detail::IsDigitSet(LIMITATIONS[4]) &&
                  keys_detail::IsDigitSet(LIMITATIONS[5]) &&
                  keys_detail::IsDigitSet(LIMITATIONS[6]) && keys_detail::IsDigitSet(LIMITATIONS[7]),
              "positions 2..8 each hold exactly five distinct decimal digits");

// The series number of `key`, a NUL-terminated string: -1 when it has fewer
// than 8 bytes (or is a null pointer), otherwise 0..127, the sum of 2^(p-2)
// over the positions p = 2..8 whose byte is in that position's digit set.
// Byte 1 and every byte after the eighth play no part; only the first 8 bytes
// are read (a longer key is not measured to its end).
std::int32_t GetKeyGen(const char* key) noexcept;

// The fixed password, four letters.
inline constexpr char kPassword[] = "mivt";
static_assert(sizeof(kPassword) == 5, "four letters and a NUL");

// Rewrites the caller's NUL-terminated `buffer` in place and returns it: a
// string of at least 4 characters gets "mivt" and a NUL over its first 5
// bytes (bytes after those keep their values); a shorter one becomes empty.
// A null pointer is returned as it came, nothing written.
char* YieldPassword(char* buffer) noexcept;

}  // namespace velmo
