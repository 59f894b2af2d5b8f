// The floor for the in-engine benchmark: a UDF library with the same 26 entry
// points as libvelmo.so, each doing as little as its kind of result allows.
// Declared with the very declarations of sql/velmo.sql (only the SQL names and
// the module name differ), it measures what the server itself spends on one
// call: argument conversion, the call, the result's conversion and release.
//   - numbers: a constant;
//   - new-buffer results (FREE_IT): a one-byte buffer from ib_util_malloc
//     holding an empty string, which the server frees as it frees ours;
//   - same-buffer results: the argument's own pointer, unchanged.
// Built only by bench/engine/run.sh; never installed.
#include <cstdint>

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
