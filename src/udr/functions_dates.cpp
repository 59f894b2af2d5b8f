// DAY_NUMBER, TIME_SECONDS, WEEKDAY_ISO and MONTHS_BETWEEN on TIMESTAMP
// arguments (a DATE is cast to one); a NULL reads as the zero record {0, 0},
// as in the UDF edition.
#include "dates/dates.h"
#include "udr/call.h"
#include "udr/definition.h"

namespace velmo::udr {

namespace {

constexpr Kind kTs = Kind::kTimestamp;

constexpr Definition kDates[] = {
    Define("GetDate", Kind::kDouble, {kTs}, [](Call& c) { c.ReturnDouble(GetDate(c.Timestamp(0).date)); }),
    Define("GetTime", Kind::kInteger, {kTs}, [](Call& c) { c.ReturnInteger(GetTime(c.Timestamp(0).time)); }),
    Define("DayOfWeek", Kind::kInteger, {kTs},
           [](Call& c) { c.ReturnInteger(DayOfWeek(c.Timestamp(0).date)); }),
    Define("GetNumMonths", Kind::kInteger, {kTs, kTs},
           [](Call& c) { c.ReturnInteger(GetNumMonths(c.Timestamp(0).date, c.Timestamp(1).date)); }),
};

}  // namespace

std::span<const Definition> DateDefinitions() noexcept { return kDates; }

}  // namespace velmo::udr
