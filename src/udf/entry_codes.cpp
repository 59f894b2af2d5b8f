// Entry points of the key series, the fixed password and the error log. The
// bodies answer a null string pointer themselves and never throw.
#include "codes/error_log.h"
#include "codes/keys.h"
#include "platform/load_state.h"
#include "udf/udf.h"
#include "udf/ib_string.h"

#include <cstdint>

using std::int32_t;

VELMO_EXPORT int32_t GetKeyGen(const char* key) { return velmo::GetKeyGen(key); }

// The log lies beside the server's executable; its path and the time-zone
// offset were recorded when the library was loaded. A null message counts as
// empty.
VELMO_EXPORT int32_t ProtError(const char* message) {
  return velmo::ProtError(velmo::LogDirectory(velmo::ExecutablePath()), velmo::LocalUtcOffsetSeconds(),
                         velmo::ArgText(message));
}

// Same buffer: the caller's text is rewritten in place and its pointer returned.
VELMO_EXPORT char* YieldPassword(char* buffer) { return velmo::YieldPassword(buffer); }
