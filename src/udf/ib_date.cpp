/*
 * Converts the server's {date, time} record to and from the floating day count, doing all the
 * arithmetic inside ExtendedPrecisionScope and rounding to double only once.
 */
#include "udf/ib_date.h"

#include "numeric/extended.h"
#include "platform/x87.h"

#include <cstdint>

namespace velmo {

double IscQuadToDateTime(IscQuad q) noexcept {
  ExtendedPrecisionScope extended;
  long double t = static_cast<long double>(q.time);
  // Example: time 432000000 becomes 43200, then 1800, then 0.5; with date 15019 the days are 1, so
  // the result is 1.5.
  t = t / 10000.0L;
  t = t / 24.0L;
  t = t / 3600.0L;
  // The day offset wraps like the 32-bit subtraction it is.
  auto days = static_cast<std::int32_t>(static_cast<std::uint32_t>(q.date) -
                                        static_cast<std::uint32_t>(kDayCountEpoch));
  long double s = t + static_cast<long double>(days);
  return static_cast<double>(s);
}

IscQuad DateTimeToIscQuad(double d) noexcept {
  ExtendedPrecisionScope extended;
  const long double x = d;
  const auto whole = TruncToInt64(x);
  if (!whole) {
    return IscQuad{kDayCountEpoch, 0};
  }
  // Example: d = -1.25 gives whole -1 and f -0.25, so time is -216000000 and date is 15017.
  const long double f = x - static_cast<long double>(*whole);  // exact, sign of d
  long double units = f * 10000.0L;
  units = units * 24.0L;
  units = units * 3600.0L;
  const std::int64_t time = TruncToInt64(units).value_or(0);  // |units| < 864000000
  const std::int64_t date = static_cast<std::int64_t>(static_cast<std::uint64_t>(*whole) +
                                                      static_cast<std::uint64_t>(kDayCountEpoch));
  return IscQuad{Low32(date), Low32(time)};
}

}  // namespace velmo
