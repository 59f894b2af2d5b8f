// The floor for the in-engine benchmark: a UDF library with the same 26 entry
// points as libvelmo.so, each doing as little as its kind of result allows.
// Declared with the very declarations of sql/velmo.sql (only the SQL names and
// the module name differ), it measures what the server itself spends on one
// call: argument conversion, the call, the result's conversion and release.
//   - numbers: a constant;
//   - new-buffer results (FREE_IT): a one-byte buffer from ib_util_malloc
//     holding an empty string, which the server frees as it frees ours;
//   - same-buffer results: the argument's own pointer, unchanged.
// Built only with -DVELMO_BENCH=ON (bench/CMakeLists.txt); never installed.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include <ib_util.h>

#define FLOOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
char* OneByte() {
  char* buffer = static_cast<char*>(ib_util_malloc(1));
  if (buffer != nullptr) buffer[0] = '\0';
  return buffer;
}
}  // namespace

FLOOR_EXPORT int32_t BIN_AND(const int32_t*, const int32_t*) { return 0; }
FLOOR_EXPORT int32_t BIN_OR(const int32_t*, const int32_t*) { return 0; }
FLOOR_EXPORT int32_t GetBits(const int32_t*, const int32_t*, const int32_t*) { return 0; }
FLOOR_EXPORT int32_t BIN_BIT(const char*) { return 0; }

FLOOR_EXPORT int32_t Trunc(const double*) { return 0; }
FLOOR_EXPORT int32_t Round(const double*) { return 0; }
FLOOR_EXPORT double Trunc_flt(const double*) { return 0.0; }
FLOOR_EXPORT int32_t GetFracMult(const double*) { return 0; }

FLOOR_EXPORT double GetDate(const void*) { return 0.0; }
FLOOR_EXPORT int32_t GetTime(const void*) { return 0; }
FLOOR_EXPORT int32_t DayOfWeek(const void*) { return 0; }
FLOOR_EXPORT int32_t GetNumMonths(const void*, const void*) { return 0; }

FLOOR_EXPORT int32_t StrLength(const char*) { return 0; }
FLOOR_EXPORT char* SubStr(const char*, const int32_t*, const int32_t*) { return OneByte(); }
FLOOR_EXPORT char* GetPostfix(const char*, const char*) { return OneByte(); }
FLOOR_EXPORT char* UpperCase(char* text) { return text; }
FLOOR_EXPORT char* LowerCase(char* text) { return text; }
FLOOR_EXPORT char* Koi8ToWin1251(char* text) { return text; }
FLOOR_EXPORT char* Win1251ToKoi8(char* text) { return text; }

FLOOR_EXPORT char* GetCommaText(const char*, const int32_t*) { return OneByte(); }
FLOOR_EXPORT int32_t IsInclude(const char*, const char*) { return 0; }
FLOOR_EXPORT int32_t IsKeyGenInStr(const char*, const int32_t*) { return 0; }
FLOOR_EXPORT char* GetBlobField(const char*, const void*) { return OneByte(); }

// Not a floor of the 26: reads the BLOB to its end through the server's
// segment reader, as any lookup in it must, and returns an empty result. The
// side measurement of bench/engine/run.sh compares BLOB_PARAM with it, to
// show the server's own cost of handing out the segments.
struct BlobRecord {  // the server's blob callback record
  short (*get_segment)(void*, unsigned char*, unsigned short, unsigned short*);
  void* handle;
  int32_t segments, max_segment_length, total_length;
  void *put_segment, *seek;
};
FLOOR_EXPORT char* ReadBlobOnly(const char*, const BlobRecord* blob) {
  if (blob != nullptr && blob->get_segment != nullptr) {
    unsigned char buffer[1024];
    unsigned short length = 0;
    while ((blob->get_segment(blob->handle, buffer, sizeof buffer, &length) & 0xFF) != 0) {
    }
  }
  return OneByte();
}

FLOOR_EXPORT int32_t GetKeyGen(const char*) { return 0; }
FLOOR_EXPORT char* YieldPassword(char* buffer) { return buffer; }
FLOOR_EXPORT int32_t ProtError(const char*) { return 0; }

// Not a floor of the 26 either: what LOG_ERROR must ask of the system and
// nothing else. Opens "floor.log" beside the executable (where LOG_ERROR's
// log lies) for appending, writes one line as long as LOG_ERROR's (a
// 21-character time stamp, ':', the message, a line feed) and closes it.
namespace {
struct LogPath {
  char path[4096] = {};
  LogPath() {
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 16);
    size_t end = n > 0 ? static_cast<size_t>(n) : 0;
    while (end > 0 && path[end - 1] != '/') --end;
    std::memcpy(path + end, "floor.log", sizeof "floor.log");
  }
};
}  // namespace
FLOOR_EXPORT int32_t AppendOnly(const char* message) {
  static const LogPath log;
  char line[22 + 32768];
  const size_t length = strnlen(message, 32767);
  std::memset(line, ' ', 21);
  line[21] = ':';
  std::memcpy(line + 22, message, length);
  line[22 + length] = '\n';
  const int fd = open(log.path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) {
    if (write(fd, line, 23 + length) < 0) {
      // Nothing to do: the benchmark only times the attempt.
    }
    close(fd);
  }
  return 0;
}
