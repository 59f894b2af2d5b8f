// What every fuzz target shares: a counting ib_util_malloc (the fuzz binary
// links the entry points directly and stands in for the server's allocator),
// a reader that cuts the fuzz input into arguments, and a check that stops the
// run with a message when an invariant breaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzz {

// Calls to ib_util_malloc since the last Reset, and the size of the last one.
struct Allocations {
  int calls = 0;
  long last_size = -1;
};
Allocations& Allocated();
void ResetAllocations();

// Stops the run (libFuzzer then saves the input) when `ok` is false.
#define FUZZ_CHECK(ok, what)                                                              \
  do {                                                                                    \
    if (!(ok)) {                                                                          \
      std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, what);  \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

// A string result handed over by the library: checked to be exactly one
// allocation of length + 1 bytes holding the text and a NUL, then freed as the
// server frees it. `allocations_before` is Allocated().calls before the call.
// Returns the text; `is_null` tells a null pointer from an empty string.
std::string TakeResult(char* result, int allocations_before, bool& is_null);

// Cuts the fuzz input into arguments, front to back. Past the end every read
// gives zeros or empty strings, so any input length is valid.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

  std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  std::int32_t Int32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return static_cast<std::int32_t>(v);
  }
  std::uint16_t UInt16() {
    const std::uint16_t lo = Byte();
    return static_cast<std::uint16_t>(lo | (Byte() << 8));
  }
  // The bytes up to the next NUL (which is consumed) or the end: a C string's
  // content, so it never holds a NUL.
  std::string CString() {
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(p_, 0, static_cast<std::size_t>(end_ - p_)));
    const std::uint8_t* stop = nul ? nul : end_;
    std::string s(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(stop - p_));
    p_ = nul ? nul + 1 : end_;
    return s;
  }
  // Up to `n` raw bytes, NULs included.
  std::string Bytes(std::size_t n) {
    const std::size_t k = n < Remaining() ? n : Remaining();
    std::string s(reinterpret_cast<const char*>(p_), k);
    p_ += k;
    return s;
  }
  std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

}  // namespace fuzz
