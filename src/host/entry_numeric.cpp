// Entry points of the bit and rounding functions. Integers and doubles arrive
// by reference and are read without a null test, as the server always passes
// a value there.
#include "host/export.h"
#include "host/ib_string.h"
#include "numeric/bits.h"
#include "numeric/rounding.h"

#include <cstdint>

using std::int32_t;

VELMO_EXPORT int32_t BIN_AND(const int32_t* value, const int32_t* bit) {
  return velmo::BinAnd(*value, *bit);
}

VELMO_EXPORT int32_t BIN_BIT(const char* keyword) {
  return velmo::BinBit(velmo::ArgText(keyword));
}

VELMO_EXPORT int32_t BIN_OR(const int32_t* a, const int32_t* b) { return velmo::BinOr(*a, *b); }

VELMO_EXPORT int32_t GetBits(const int32_t* value, const int32_t* high, const int32_t* low) {
  return velmo::GetBits(*value, *high, *low);
}

VELMO_EXPORT int32_t GetFracMult(const double* x) { return velmo::GetFracMult(*x); }

VELMO_EXPORT int32_t Round(const double* x) { return velmo::Round(*x); }

VELMO_EXPORT int32_t Trunc(const double* x) { return velmo::Trunc(*x); }

VELMO_EXPORT double Trunc_flt(const double* x) { return velmo::TruncFlt(*x); }
