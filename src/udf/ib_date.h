// Conversions between the server's date record and the floating day count
// (days since 30 December 1899; the fraction is the elapsed part of the day).
#pragma once

#include "udf/server_types.h"

namespace velmo {

// time / 10000 / 24 / 3600 in extended precision, plus (date - 15018) with
// 32-bit wrap-around, rounded once to double. Every pair of fields converts.
double IscQuadToDateTime(IscQuad q) noexcept;

// Both fields truncated toward zero and cut to their low 32 bits. A day count
// that is NaN or whose whole part lies beyond the 64-bit range gives {15018, 0}.
IscQuad DateTimeToIscQuad(double d) noexcept;

}  // namespace velmo
