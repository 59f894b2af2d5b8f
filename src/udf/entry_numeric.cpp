// Entry points of the bit and rounding functions. Integers and doubles arrive
// by reference; a null pointer reads as 0 (see ArgValue). Doubles go through
// ArgDouble, so no bit pattern raises a floating-point exception on loading.
#include <cstdint>

#include "udf/udf.h"
#include "udf/ib_string.h"
#include "numeric/bits.h"
#include "numeric/rounding.h"

using std::int32_t;

VELMO_EXPORT int32_t BIN_AND(const int32_t* value, const int32_t* bit) {
  return velmo::BinAnd(velmo::ArgValue(value), velmo::ArgValue(bit));
}

VELMO_EXPORT int32_t BIN_BIT(const char* keyword) { return velmo::BinBit(velmo::ArgText(keyword)); }

VELMO_EXPORT int32_t BIN_OR(const int32_t* a, const int32_t* b) {
  return velmo::BinOr(velmo::ArgValue(a), velmo::ArgValue(b));
}

VELMO_EXPORT int32_t GetBits(const int32_t* value, const int32_t* high, const int32_t* low) {
  return velmo::GetBits(velmo::ArgValue(value), velmo::ArgValue(high), velmo::ArgValue(low));
}

VELMO_EXPORT int32_t GetFracMult(const double* x) {
  return velmo::GetFracMult(velmo::ArgDouble(x));
}

VELMO_EXPORT int32_t Round(const double* x) { return velmo::Round(velmo::ArgDouble(x)); }

VELMO_EXPORT int32_t Trunc(const double* x) { return velmo::Trunc(velmo::ArgDouble(x)); }

VELMO_EXPORT double Trunc_flt(const double* x) { return velmo::TruncFlt(velmo::ArgDouble(x)); }
