// ProtError with any message. The log lands beside the executable, so
// scripts/fuzz.sh runs this target from a copy in a temporary folder; the
// harness empties the log before every call and then checks that it holds
// exactly one line: "dd.mm.yy hh:nn:ss:zzz:" + the message + LF.
#include "codes/error_log.h"
#include "udf/velmo_udf.h"
#include "fuzz_support.h"
#include "platform/load_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace {

// Full path of the log file, set once in LLVMFuzzerInitialize before any input runs. ReadLog and
// both unlink calls depend on it.
std::string log_path;

std::string ReadLog() {
  std::string text;
  const int fd = ::open(log_path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing log reads as empty, so CheckOneLine fails on its size check rather than here.
  if (fd < 0) return text;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Reads s[at] and s[at+1] without bounds checks. CheckOneLine's size check aborts first on a short
// log, so every offset up to 21 is in range.
bool TwoDigits(const std::string& s, std::size_t at, int low, int high) {
  if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  const int v = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return v >= low && v <= high;
}

void CheckOneLine(const std::string& message) {
  const std::string log = ReadLog();
  // The prefix "dd.mm.yy hh:nn:ss:zzz:" is 22 bytes wide. A message "ab" must therefore give 22 +
  // 2 + 1 = 25 bytes.
  FUZZ_CHECK(log.size() == 22 + message.size() + 1, "the log holds one line of prefix + message + LF");
  // The three millisecond digits are checked as a two-digit pair (0..99) followed by one more
  // digit.
  FUZZ_CHECK(TwoDigits(log, 0, 1, 31) && log[2] == '.' && TwoDigits(log, 3, 1, 12) && log[5] == '.' &&
                 TwoDigits(log, 6, 0, 99) && log[8] == ' ' && TwoDigits(log, 9, 0, 23) && log[11] == ':' &&
                 TwoDigits(log, 12, 0, 59) && log[14] == ':' && TwoDigits(log, 15, 0, 59) &&
                 log[17] == ':' && TwoDigits(log, 18, 0, 99) && log[20] >= '0' && log[20] <= '9' &&
                 log[21] == ':',
             "the line starts with dd.mm.yy hh:nn:ss:zzz:");
  FUZZ_CHECK(log.compare(22, message.size(), message) == 0, "the message is written as it is");
  FUZZ_CHECK(log.back() == '\n', "the line ends with one LF");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log_path = std::string(velmo::LogDirectory(velmo::ExecutablePath())) + std::string(velmo::kLogFileName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t select = in.Byte();
  const std::string message = in.CString();

  ::unlink(log_path.c_str());
  FUZZ_CHECK(ProtError(message.c_str()) == 0, "ProtError returns 0");
  CheckOneLine(message);

  if ((select & 1) != 0) {
    ::unlink(log_path.c_str());
    FUZZ_CHECK(ProtError(nullptr) == 0, "ProtError of null returns 0");
    // A null message must log like an empty one: the prefix and an LF, 23 bytes.
    CheckOneLine("");
  }
  // Nothing resets the count between inputs, so this holds for every call made so far in the run.
  FUZZ_CHECK(fuzz::Allocated().calls == 0, "ProtError never uses the server's allocator");
  return 0;
}
