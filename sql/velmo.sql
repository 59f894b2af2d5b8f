/*
 * libvelmo: declarations of the library's functions for Firebird 3.
 *
 * Put libvelmo.so where the server's UdfAccess setting allows UDF libraries
 * (e.g. UdfAccess = Restrict UDF in firebird.conf, and the file in the
 * server's UDF folder), then run this script once against each database:
 *
 *     isql-fb -i velmo.sql /path/to/database.fdb
 *
 * Each declaration shows the C prototype it binds to. Numbers travel by
 * reference and come back BY VALUE; new strings come back FREE_IT (the server
 * frees the buffer); functions that rewrite their text in place return the
 * same buffer, declared without FREE_IT so that the server copies the text.
 * A NULL from a string function means the C function returned a null pointer.
 */

/* ---- Bits and flag words -------------------------------------------- */

-- int BIN_AND(const int* value, const int* bit)
-- The weight of bit (bit mod 32) of value when it is set, else 0.
DECLARE EXTERNAL FUNCTION FLAG_BIT
  INTEGER, INTEGER
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'BIN_AND' MODULE_NAME 'libvelmo';

-- int BIN_OR(const int* a, const int* b)
DECLARE EXTERNAL FUNCTION FLAGS_OR
  INTEGER, INTEGER
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'BIN_OR' MODULE_NAME 'libvelmo';

-- int GetBits(const int* value, const int* high, const int* low)
-- Bits low..high of value, moved down to bit 0.
DECLARE EXTERNAL FUNCTION BIT_FIELD
  INTEGER, INTEGER, INTEGER
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'GetBits' MODULE_NAME 'libvelmo';

-- int BIN_BIT(const char* keyword)
-- 1 for a tariff-attribute keyword, 2 for KCID, 0 for anything else.
DECLARE EXTERNAL FUNCTION ATTR_KIND
  CSTRING(255)
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'BIN_BIT' MODULE_NAME 'libvelmo';

/* ---- Rounding ------------------------------------------------------- */

-- int Trunc(const double* x)
-- Truncated toward zero, low 32 bits of the 64-bit whole part.
DECLARE EXTERNAL FUNCTION TRUNC_INT
  DOUBLE PRECISION
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'Trunc' MODULE_NAME 'libvelmo';

-- int Round(const double* x)
-- Rounded to nearest, halves to even, low 32 bits.
DECLARE EXTERNAL FUNCTION ROUND_INT
  DOUBLE PRECISION
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'Round' MODULE_NAME 'libvelmo';

-- double Trunc_flt(const double* x)
DECLARE EXTERNAL FUNCTION TRUNC_FLOAT
  DOUBLE PRECISION
  RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'Trunc_flt' MODULE_NAME 'libvelmo';

-- int GetFracMult(const double* x)
-- 100, 1000 or 10000: the first power of ten that makes x whole; else 100000.
DECLARE EXTERNAL FUNCTION FRAC_MULT
  DOUBLE PRECISION
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'GetFracMult' MODULE_NAME 'libvelmo';

/* ---- Dates ------------------------------------------------------------ */

/* ---- Text ------------------------------------------------------------- */

/* ---- Lists and BLOB settings ------------------------------------------ */

/* ---- Keys and the error log ------------------------------------------- */
