// The two ways a string result is handed to the server: a fresh buffer of
// exactly length + 1 bytes from ib_util_malloc, which the server frees.
#pragma once

#include <string_view>

namespace velmo {

// A new server buffer holding `s` and a NUL; an empty `s` gives a null pointer
// (SQL NULL) and allocates nothing.
char* StringToIBStr(std::string_view s) noexcept;

// A new server buffer holding `s` and a NUL; an empty `s` gives a one-byte
// buffer holding only the NUL (an empty string in SQL).
char* CopyToIBStr(std::string_view s) noexcept;

// A NUL-terminated argument as a view; a null pointer reads as the empty string.
inline std::string_view ArgText(const char* s) noexcept {
  return s == nullptr ? std::string_view{} : std::string_view{s};
}

}  // namespace velmo
