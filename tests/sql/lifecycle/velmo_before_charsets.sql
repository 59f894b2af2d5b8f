-- Fixture: sql/velmo.sql as it was before its texts named character sets
-- (commit be3337d), kept as it stood: databases declared with it are what
-- sql/velmo_upgrade.sql must bring up to date.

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

/* Every date argument is declared TIMESTAMP: the C side reads the 8-byte
   {day number, time of day} record, and the server casts a DATE to it (a
   DATE alone is only the 4-byte day number). Day 0 is 17 November 1858. */

-- double GetDate(const ISC_QUAD* date)
-- The day number (days since 17 November 1858); the time of day is ignored.
DECLARE EXTERNAL FUNCTION DAY_NUMBER
  TIMESTAMP
  RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'GetDate' MODULE_NAME 'libvelmo';

-- int GetTime(const ISC_QUAD* timestamp)
-- Seconds since midnight, rounded, halves to even (23:59:59.5 gives 86400).
DECLARE EXTERNAL FUNCTION TIME_SECONDS
  TIMESTAMP
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'GetTime' MODULE_NAME 'libvelmo';

-- int DayOfWeek(const ISC_QUAD* date)
-- 1 = Monday ... 7 = Sunday; the time of day is ignored.
DECLARE EXTERNAL FUNCTION WEEKDAY_ISO
  TIMESTAMP
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'DayOfWeek' MODULE_NAME 'libvelmo';

-- int GetNumMonths(const ISC_QUAD* first, const ISC_QUAD* second)
-- (year2 - year1) * 12 + (month2 - month1): month boundaries crossed from the
-- first date to the second; the day of the month is ignored.
DECLARE EXTERNAL FUNCTION MONTHS_BETWEEN
  TIMESTAMP, TIMESTAMP
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'GetNumMonths' MODULE_NAME 'libvelmo';

/* ---- Text ------------------------------------------------------------- */

-- int StrLength(const char* s)
-- The number of bytes of s.
DECLARE EXTERNAL FUNCTION STR_LENGTH
  CSTRING(1024)
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'StrLength' MODULE_NAME 'libvelmo';

-- char* SubStr(const char* s, const int* start, const int* count)
-- count bytes of s from 1-based position start (start below 1 reads as 1,
-- count is cut at the end). NULL when start is beyond the end; '' for a
-- count of 0 or less.
DECLARE EXTERNAL FUNCTION SUB_STR
  CSTRING(1024), INTEGER, INTEGER
  RETURNS CSTRING(1024) FREE_IT
  ENTRY_POINT 'SubStr' MODULE_NAME 'libvelmo';

-- char* GetPostfix(const char* s, const char* prefix)
-- s without its leading prefix when it begins with it, else s unchanged.
DECLARE EXTERNAL FUNCTION STRIP_PREFIX
  CSTRING(1024), CSTRING(1024)
  RETURNS CSTRING(1024) FREE_IT
  ENTRY_POINT 'GetPostfix' MODULE_NAME 'libvelmo';

-- char* UpperCase(char* text)  (rewrites text in place, returns it)
-- a-z, E0-F6 and F8-FE become capitals (byte - 0x20); FF becomes 'Y'.
DECLARE EXTERNAL FUNCTION TO_UPPER
  CSTRING(1024)
  RETURNS CSTRING(1024)
  ENTRY_POINT 'UpperCase' MODULE_NAME 'libvelmo';

-- char* LowerCase(char* text)  (rewrites text in place, returns it)
-- A-Z, C0-D6 and D8-DE become small letters (byte + 0x20).
DECLARE EXTERNAL FUNCTION TO_LOWER
  CSTRING(1024)
  RETURNS CSTRING(1024)
  ENTRY_POINT 'LowerCase' MODULE_NAME 'libvelmo';

-- char* Koi8ToWin1251(char* text)  (rewrites text in place, returns it)
-- Cyrillic letters from KOI8-U to Windows-1251; other bytes unchanged.
DECLARE EXTERNAL FUNCTION KOI8_TO_WIN1251
  CSTRING(1024)
  RETURNS CSTRING(1024)
  ENTRY_POINT 'Koi8ToWin1251' MODULE_NAME 'libvelmo';

-- char* Win1251ToKoi8(char* text)  (rewrites text in place, returns it)
-- Cyrillic letters from Windows-1251 to KOI8-U; other bytes unchanged.
DECLARE EXTERNAL FUNCTION WIN1251_TO_KOI8
  CSTRING(1024)
  RETURNS CSTRING(1024)
  ENTRY_POINT 'Win1251ToKoi8' MODULE_NAME 'libvelmo';

/* ---- Lists and BLOB settings ------------------------------------------ */

/* Lists are declared CSTRING(4096): lists of keys and ranges grow with the
   database, and up to 4096 the declared size costs no measurable time per
   call (CSTRING(32767) does; see docs/performance.md). */

-- char* GetCommaText(const char* list, const int* index)
-- The item at 0-based index of a comma list (blanks around items dropped,
-- "quoted" items keep commas and blanks, "" inside quotes is one quote).
-- NULL for an index out of range, an empty item, or a NULL argument.
DECLARE EXTERNAL FUNCTION LIST_ITEM
  CSTRING(4096) NULL, INTEGER NULL
  RETURNS CSTRING(4096) FREE_IT
  ENTRY_POINT 'GetCommaText' MODULE_NAME 'libvelmo';

-- int IsInclude(const char* needle, const char* list)
-- 1 when needle is exactly (bytes and case) one of the items of list, else
-- 0; also 0 when either argument is NULL.
DECLARE EXTERNAL FUNCTION IN_LIST
  CSTRING(255) NULL, CSTRING(4096) NULL
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IsInclude' MODULE_NAME 'libvelmo';

-- int IsKeyGenInStr(const char* list, const int* key)
-- 1 when key is one of the numbers or in one of the lo-hi ranges of list
-- (numbers may be written $1F, 0x1F, %101, &17), else 0. A list without a
-- comma or dash is one number. A NULL list reads as 0; a NULL key gives 0.
DECLARE EXTERNAL FUNCTION IN_NUMBER_LIST
  CSTRING(4096) NULL, INTEGER NULL
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IsKeyGenInStr' MODULE_NAME 'libvelmo';

-- char* GetBlobField(const char* name, const BLOBCALLBACK blob)
-- The value of the first name=value line of a text BLOB whose name matches
-- (Latin-1 letters compared without case); lines end at CR, LF or CR LF.
-- NULL for a missing name, an empty value or a NULL BLOB. A value longer
-- than 1024 bytes raises "string right truncation".
DECLARE EXTERNAL FUNCTION BLOB_PARAM
  CSTRING(255), BLOB
  RETURNS CSTRING(1024) FREE_IT
  ENTRY_POINT 'GetBlobField' MODULE_NAME 'libvelmo';

/* ---- Keys and the error log ------------------------------------------- */

-- int GetKeyGen(const char* key)
-- The series number 0..127 hidden in the digits at positions 2 to 8 of a
-- key; -1 for a key shorter than 8 bytes.
DECLARE EXTERNAL FUNCTION KEY_SERIES
  CSTRING(255)
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'GetKeyGen' MODULE_NAME 'libvelmo';

-- char* YieldPassword(char* buffer)  (rewrites buffer in place, returns it)
-- The fixed password 'mivt' for a text of 4 or more characters, else ''.
DECLARE EXTERNAL FUNCTION FIXED_PASSWORD
  CSTRING(255)
  RETURNS CSTRING(255)
  ENTRY_POINT 'YieldPassword' MODULE_NAME 'libvelmo';

-- int ProtError(const char* message)
-- Appends "dd.mm.yy hh:nn:ss:zzz:message" and a line feed to dbErrors.log in
-- the folder of the server's executable (for an embedded client: beside the
-- client program). Always 0, also when the line could not be written.
DECLARE EXTERNAL FUNCTION LOG_ERROR
  CSTRING(1024)
  RETURNS INTEGER BY VALUE
  ENTRY_POINT 'ProtError' MODULE_NAME 'libvelmo';
