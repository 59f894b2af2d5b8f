// What the library records once, when the server's loader maps it: the path of
// the process's executable and the local time-zone offset. Both are written
// before any entry point can run and only read afterwards.
#pragma once

#include <string_view>

namespace velmo {

// The target of /proc/self/exe (at most 255 bytes), or empty when it could not
// be read or is not an absolute path.
std::string_view ExecutablePath() noexcept;

// The local offset from UTC in seconds, in force when the library was loaded.
long LocalUtcOffsetSeconds() noexcept;

}  // namespace velmo
