// 64-bit time_t here: the offset is taken from the clock at load, which a
// 32-bit time() can no longer give after January 2038.
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64

#include "platform/load_state.h"

#include <unistd.h>

#include <cstddef>
#include <ctime>

namespace velmo {

namespace {

constexpr std::size_t kMaxPathBytes = 255;

char executable_path[kMaxPathBytes + 1] = {};
std::size_t executable_path_length = 0;
long utc_offset_seconds = 0;

void RecordExecutablePath() noexcept {
  const ssize_t n = ::readlink("/proc/self/exe", executable_path, kMaxPathBytes);
  if (n <= 0 || executable_path[0] != '/') {
    executable_path[0] = '\0';
    return;
  }
  executable_path_length = static_cast<std::size_t>(n);
  executable_path[executable_path_length] = '\0';
}

void RecordUtcOffset() noexcept {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr) {
    utc_offset_seconds = local.tm_gmtoff;
  }
}

// Runs once when the library is loaded, before the server can call anything.
// It prints nothing and creates nothing.
__attribute__((constructor)) void RecordLoadState() noexcept {
  RecordExecutablePath();
  RecordUtcOffset();
}

}  // namespace

std::string_view ExecutablePath() noexcept { return {executable_path, executable_path_length}; }

long LocalUtcOffsetSeconds() noexcept { return utc_offset_seconds; }

}  // namespace velmo
