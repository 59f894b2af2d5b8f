// 64-bit time_t and file offsets in this file: the clock stays right after
// 2038, and a log that has grown past 2 GiB can still be opened and appended
// to (without them a 32-bit open fails on such a file).
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64

#include "codes/error_log.h"

#include "dates/civil.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>

namespace velmo {

namespace {

// Serialises every open-write-close of the log within the process.
std::mutex log_mutex;

// Longest directory part the log accepts: the recorded executable path has at
// most 255 bytes, so its directory part always fits.
constexpr std::size_t kMaxPathBytes = 511;

// Lines up to this size are built on the stack; longer ones in one heap block.
constexpr std::size_t kStackLineBytes = 1024;

constexpr int NonNegativeMod(std::int64_t a, int m) noexcept {
  const auto r = static_cast<int>(a % m);
  return r < 0 ? r + m : r;
}

void PutDigits(char* out, std::int64_t value, int width) noexcept {
  int v = NonNegativeMod(value, width == 2 ? 100 : 1000);
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

// Writes all `size` bytes with one write(), continuing only after a partial
// write or an interrupted call. False when the file refused a byte.
bool WriteAll(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// True when `size` more bytes at the end of a file of `file_size` bytes stay
// within the process's file-size limit. A write past that limit would raise
// SIGXFSZ, whose default action ends the process (the database server), and
// the library must not change signal dispositions to avoid it. The limit is
// read on every call, not once at load: the server or an administrator
// (prlimit) can change it at any time, and one getrlimit costs little beside
// the open, fstat, write and close that every line already takes.
bool FitsFileSizeLimit(off_t file_size, std::size_t size) noexcept {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  if (limit.rlim_cur == RLIM_INFINITY) return true;
  const auto current = static_cast<std::uint64_t>(file_size < 0 ? 0 : file_size);
  const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
  return current <= cap && size <= cap - current;
}

// Opens (creating, never truncating), writes and closes; nothing stays open.
// Only a regular file is written: a FIFO or socket whose reader has gone
// would raise SIGPIPE, and a device is no log. A line that would take the
// file past the size limit is not written at all.
bool WriteLogFile(const char* path, const char* line, std::size_t size) noexcept {
  // O_APPEND puts every write at the current end, even when another process
  // appends at the same time. O_NONBLOCK keeps the open of a FIFO in the
  // file's place from blocking the caller; it changes nothing for a regular
  // file.
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd;
  do {
    fd = ::open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  const bool writable =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && FitsFileSizeLimit(st.st_size, size);
  // The size is checked just before the write; only another process
  // appending in that gap could still take the file to the limit first (and
  // this write would then raise the signal). Within this process the lock
  // around every append rules that out.
  const bool written = writable && WriteAll(fd, line, size);
  // Closed exactly once, whatever close reports (on Linux the descriptor is
  // released even when close fails, so retrying could close someone else's).
  const bool closed = ::close(fd) == 0;
  return written && closed;
}

}  // namespace

LogTime LogTimeFromClock(std::int64_t seconds, std::int32_t microseconds,
                         std::int64_t utc_offset_seconds) noexcept {
  std::int64_t local = seconds;
  if (__builtin_add_overflow(seconds, utc_offset_seconds, &local)) local = seconds;
  const std::int64_t days = civil_detail::FloorDiv(local, 86400);
  const std::int64_t second_of_day = local - days * 86400;  // [0, 86399]
  const Civil date = CivilFromDays(days);

  LogTime t{};
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  t.hour = static_cast<int>(second_of_day / 3600);
  t.minute = static_cast<int>(second_of_day / 60 % 60);
  t.second = static_cast<int>(second_of_day % 60);
  const std::int32_t us = microseconds < 0 ? 0 : (microseconds > 999999 ? 999999 : microseconds);
  t.millisecond = static_cast<int>(us / 1000);
  return t;
}

void FormatLogTimestamp(const LogTime& t, char (&out)[kLogTimestampLength]) noexcept {
  // dd.mm.yy hh:nn:ss:zzz
  // 0  3  6  9  12 15 18
  PutDigits(out + 0, t.day, 2);
  out[2] = '.';
  PutDigits(out + 3, t.month, 2);
  out[5] = '.';
  PutDigits(out + 6, t.year, 2);
  out[8] = ' ';
  PutDigits(out + 9, t.hour, 2);
  out[11] = ':';
  PutDigits(out + 12, t.minute, 2);
  out[14] = ':';
  PutDigits(out + 15, t.second, 2);
  out[17] = ':';
  PutDigits(out + 18, t.millisecond, 3);
}

std::string_view LogDirectory(std::string_view executable_path) noexcept {
  const std::size_t last = executable_path.find_last_of("/:\\");
  if (last == std::string_view::npos) return {};
  return executable_path.substr(0, last + 1);
}

bool AppendLogLine(std::string_view directory, std::string_view timestamp,
                   std::string_view message) noexcept {
  char path[kMaxPathBytes + 1];
  if (directory.size() > kMaxPathBytes - kLogFileName.size()) return false;
  if (!directory.empty()) std::memcpy(path, directory.data(), directory.size());
  std::memcpy(path + directory.size(), kLogFileName.data(), kLogFileName.size());
  path[directory.size() + kLogFileName.size()] = '\0';

  const std::size_t message_size = message.size();
  const std::size_t fixed = timestamp.size() + 2;  // ':' and LF
  if (message_size > static_cast<std::size_t>(-1) - fixed) return false;
  const std::size_t size = fixed + message_size;

  // The whole line in one buffer, so that it reaches the file in one write.
  char stack_line[kStackLineBytes];
  std::unique_ptr<char[]> heap_line;
  char* line = stack_line;
  if (size > sizeof stack_line) {
    heap_line.reset(new (std::nothrow) char[size]);
    if (!heap_line) return false;
    line = heap_line.get();
  }
  std::memcpy(line, timestamp.data(), timestamp.size());
  line[timestamp.size()] = ':';
  if (message_size > 0) std::memcpy(line + timestamp.size() + 1, message.data(), message_size);
  line[size - 1] = '\n';

  try {
    const std::lock_guard<std::mutex> lock(log_mutex);
    return WriteLogFile(path, line, size);
  } catch (...) {  // the lock could not be taken
    return false;
  }
}

std::int32_t ProtError(std::string_view folder, std::int64_t utc_offset_seconds,
                       std::string_view message) noexcept {
  // The time is taken first, before the lock and before the file is touched.
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) now = timespec{};
  const LogTime t = LogTimeFromClock(static_cast<std::int64_t>(now.tv_sec),
                                     static_cast<std::int32_t>(now.tv_nsec / 1000),
                                     utc_offset_seconds);
  char stamp[kLogTimestampLength];
  FormatLogTimestamp(t, stamp);
  AppendLogLine(folder, std::string_view(stamp, sizeof stamp), message);
  return 0;
}

}  // namespace velmo
