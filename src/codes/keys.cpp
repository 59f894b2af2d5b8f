/*
 * Reads a key's series number by testing its bytes at positions 2 to 8 against the digit sets of
 * LIMITATIONS, and overwrites a caller's buffer with the fixed password.
 */
#include "codes/keys.h"

#include <cstring>

namespace velmo {

namespace {

constexpr bool InSet(char c, const char (&set)[8]) noexcept {
  for (char d : set) {
    if (d == '\0') return false;
    if (d == c) return true;
  }
  return false;
}

}  // namespace

std::int32_t GetKeyGen(const char* key) noexcept {
  if (key == nullptr) return -1;
  for (int i = 0; i < 8; ++i) {
    if (key[i] == '\0') return -1;  // fewer than 8 bytes
  }
  std::int32_t series = 0;
  // Position p reads index p - 1 and sets bit p - 2, so a '0' at position 2 (in "01234") adds 1.
  for (int p = 2; p <= 8; ++p) {
    if (InSet(key[p - 1], LIMITATIONS[p - 1])) series |= std::int32_t{1} << (p - 2);
  }
  return series;
}

char* YieldPassword(char* buffer) noexcept {
  if (buffer == nullptr) return nullptr;
  for (int i = 0; i < 4; ++i) {
    if (buffer[i] == '\0') {  // fewer than 4 characters
      buffer[0] = '\0';
      return buffer;
    }
  }
  std::memcpy(buffer, kPassword, sizeof kPassword);
  return buffer;
}

}  // namespace velmo
