#include "udf/ib_string.h"

#include <ib_util.h>

#include <cstring>
#include <limits>

namespace velmo {

namespace {

// One allocation at the final size. If the server's allocator gives nothing
// (or the length cannot be expressed), the result is a null pointer, which the
// server reads as SQL NULL; nothing is written through a null pointer.
char* NewServerString(std::string_view s) noexcept {
  if (s.size() >= static_cast<std::size_t>(std::numeric_limits<long>::max())) {
    return nullptr;
  }
  auto* buffer = static_cast<char*>(ib_util_malloc(static_cast<long>(s.size() + 1)));
  if (buffer == nullptr) {
    return nullptr;
  }
  if (!s.empty()) {
    std::memcpy(buffer, s.data(), s.size());
  }
  buffer[s.size()] = '\0';
  return buffer;
}

}  // namespace

char* StringToIBStr(std::string_view s) noexcept {
  return s.empty() ? nullptr : NewServerString(s);
}

char* CopyToIBStr(std::string_view s) noexcept { return NewServerString(s); }

}  // namespace velmo
