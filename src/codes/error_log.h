// The error log: one timestamped line per call appended to "dbErrors.log" in
// the directory of the process's executable.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo {

// A local calendar time to the millisecond.
struct LogTime {
  std::int64_t year;  // proleptic Gregorian
  int month;          // 1..12
  int day;            // 1..31
  int hour;           // 0..23
  int minute;         // 0..59
  int second;         // 0..59
  int millisecond;    // 0..999
};

// The calendar time of `seconds` since 1970-01-01 00:00:00 UTC plus
// `microseconds` (0..999999, rounded down to milliseconds), shifted by
// `utc_offset_seconds`. Exact for every 64-bit second count that fits after
// the shift; no time-zone data or locale is consulted.
LogTime LogTimeFromClock(std::int64_t seconds, std::int32_t microseconds,
                         std::int64_t utc_offset_seconds) noexcept;

// Length of the timestamp "dd.mm.yy hh:nn:ss:zzz".
inline constexpr std::size_t kLogTimestampLength = 21;

// Writes the 21 characters "dd.mm.yy hh:nn:ss:zzz" of `t` to `out` (no NUL):
// every field zero-padded, yy the year modulo 100 (a negative year counts
// from its remainder, so -1 gives 99). Fields out of range are reduced modulo
// their width so that the length never changes.
void FormatLogTimestamp(const LogTime& t, char (&out)[kLogTimestampLength]) noexcept;

// The directory part of an executable path: everything up to and including
// the last '/', ':' or '\'. A path with none of them, or an empty one, gives
// the empty string (the log file then lies in the working directory).
std::string_view LogDirectory(std::string_view executable_path) noexcept;

// The log file's name, appended to the directory part.
inline constexpr std::string_view kLogFileName = "dbErrors.log";

// Appends one line, `timestamp` ":" `message` LF, to `directory` followed by
// "dbErrors.log" (an empty directory: the working directory). The file is
// opened in append mode, created with 0666 less the umask when missing, never
// truncated, written with a single write (and its continuation after a
// partial write), and closed again, all under one process-wide lock. Only a
// regular file is written (a FIFO, socket, device or directory in its place:
// nothing is written), and a line that would take the file past the
// process's file-size limit (RLIMIT_FSIZE) is not written, so no SIGPIPE or
// SIGXFSZ is raised. Returns true when the whole line was written; every
// failure is silent and leaves no descriptor open.
bool AppendLogLine(std::string_view directory, std::string_view timestamp,
                   std::string_view message) noexcept;

// The same with a NUL-terminated message; a null message counts as empty.
inline bool AppendLogLine(std::string_view directory, std::string_view timestamp,
                          const char* message) noexcept {
  return AppendLogLine(directory, timestamp,
                       message == nullptr ? std::string_view{} : std::string_view{message});
}

// The whole call: takes the local time from the system clock shifted by
// `utc_offset_seconds`, then appends the line to "dbErrors.log" in `folder`
// (a directory part as LogDirectory gives it). Always returns 0.
std::int32_t ProtError(std::string_view folder, std::int64_t utc_offset_seconds,
                       std::string_view message) noexcept;

// The same with a NUL-terminated message; a null message counts as empty.
inline std::int32_t ProtError(std::string_view folder, std::int64_t utc_offset_seconds,
                              const char* message) noexcept {
  return ProtError(folder, utc_offset_seconds,
                   message == nullptr ? std::string_view{} : std::string_view{message});
}

}  // namespace velmo
