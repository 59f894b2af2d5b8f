// Entry points of the date and time functions. Each date argument is a pointer
// to the server's 8-byte record {date, time}; SQL declares these arguments
// TIMESTAMP so that the record really has both fields (a DATE is cast to
// one). A null pointer reads as the zero record (see ArgValue).
#include <cstdint>

#include "dates/dates.h"
#include "udf/udf.h"
#include "udf/server_types.h"

using std::int32_t;
using velmo::IscQuad;

VELMO_EXPORT double GetDate(const IscQuad* date) {
  return velmo::GetDate(velmo::ArgValue(date).date);
}

VELMO_EXPORT int32_t GetTime(const IscQuad* timestamp) {
  return velmo::GetTime(velmo::ArgValue(timestamp).time);
}

VELMO_EXPORT int32_t DayOfWeek(const IscQuad* date) {
  return velmo::DayOfWeek(velmo::ArgValue(date).date);
}

VELMO_EXPORT int32_t GetNumMonths(const IscQuad* first, const IscQuad* second) {
  return velmo::GetNumMonths(velmo::ArgValue(first).date, velmo::ArgValue(second).date);
}
