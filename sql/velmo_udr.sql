/*
 * libvelmo, UDR edition: declarations of the library's functions for
 * Firebird 3 and later, through the engine's UDR plugin.
 *
 * Put libvelmo_udr.so into a folder the UDR engine looks in (the "path" of
 * its configuration in plugins.conf; for the packaged server the plugins/udr
 * folder), then run this script once against each database:
 *
 *     isql-fb -i velmo_udr.sql /path/to/database.fdb
 *
 * On a database that has any of the functions already it stops at once with
 * one message and changes nothing.
 *
 * The functions have the same SQL names, arguments and answers as those of
 * velmo.sql, the UDF edition. Each one's external name is
 * 'velmo_udr!<entry point>', the entry point being the one velmo.sql names.
 * A CSTRING(n) of velmo.sql is a VARCHAR(n) here, in the same character set:
 * the one velmo.sql names, or, where it names none, the database's default
 * (see velmo.sql for which set each function takes and why). Numbers,
 * TIMESTAMP and BLOB arguments are declared as in velmo.sql.
 *
 * The functions read the declared types at run time: a size may be raised
 * here (up to VARCHAR(32765), in a UTF8 database 8191 for the texts in the
 * database's default character set) without rebuilding the module. A
 * declaration with another number of arguments or another type is refused
 * when a statement that uses it is prepared, with an error naming the
 * function.
 *
 * Where the answers of the two editions can differ at all: see the README,
 * "The UDR edition".
 */

SET BAIL ON;

-- velmo: already-declared check
/* One message instead of an "already exists" error per function: when any
   of the 26 names is taken, the CAST fails and its error shows the text (at
   most 102 characters; a longer one fails as "string right truncation"). */
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE stop BOOLEAN;
BEGIN
  IF (EXISTS(SELECT * FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME IN (
        'FLAG_BIT', 'FLAGS_OR', 'BIT_FIELD', 'ATTR_KIND', 'TRUNC_INT', 'ROUND_INT', 'TRUNC_FLOAT',
        'FRAC_MULT', 'DAY_NUMBER', 'TIME_SECONDS', 'WEEKDAY_ISO', 'MONTHS_BETWEEN', 'STR_LENGTH',
        'SUB_STR', 'STRIP_PREFIX', 'TO_UPPER', 'TO_LOWER', 'KOI8_TO_WIN1251', 'WIN1251_TO_KOI8',
        'LIST_ITEM', 'IN_LIST', 'IN_NUMBER_LIST', 'BLOB_PARAM', 'KEY_SERIES', 'FIXED_PASSWORD',
        'LOG_ERROR'))) THEN
    stop = CAST('libvelmo is already declared in this database; nothing was changed.'
                AS BOOLEAN);
END^
SET TERM ;^
-- velmo: end of already-declared check

/* ---- Bits and flag words -------------------------------------------- */

-- The weight of bit (bit mod 32) of flags when it is set, else 0.
CREATE FUNCTION FLAG_BIT (FLAGS INTEGER, BIT_NUMBER INTEGER)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!BIN_AND' ENGINE UDR;

CREATE FUNCTION FLAGS_OR (A INTEGER, B INTEGER)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!BIN_OR' ENGINE UDR;

-- Bits low_bit..high_bit of flags, moved down to bit 0.
CREATE FUNCTION BIT_FIELD (FLAGS INTEGER, HIGH_BIT INTEGER, LOW_BIT INTEGER)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!GetBits' ENGINE UDR;

-- 1 for a tariff-attribute keyword, 2 for KCID, 0 for anything else. The
-- keyword takes the database's default character set.
CREATE FUNCTION ATTR_KIND (KEYWORD VARCHAR(255))
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!BIN_BIT' ENGINE UDR;

/* ---- Rounding ------------------------------------------------------- */

-- Truncated toward zero, low 32 bits of the 64-bit whole part.
CREATE FUNCTION TRUNC_INT (X DOUBLE PRECISION)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!Trunc' ENGINE UDR;

-- Rounded to nearest, halves to even, low 32 bits.
CREATE FUNCTION ROUND_INT (X DOUBLE PRECISION)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!Round' ENGINE UDR;

CREATE FUNCTION TRUNC_FLOAT (X DOUBLE PRECISION)
  RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'velmo_udr!Trunc_flt' ENGINE UDR;

-- 100, 1000 or 10000: the first power of ten that makes x whole; else 100000.
CREATE FUNCTION FRAC_MULT (X DOUBLE PRECISION)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!GetFracMult' ENGINE UDR;

/* ---- Dates ------------------------------------------------------------ */

/* Every date argument is declared TIMESTAMP, as in velmo.sql (the server
   casts a DATE to it). Day 0 is 17 November 1858. */

-- The day number; the time of day is ignored.
CREATE FUNCTION DAY_NUMBER (D TIMESTAMP)
  RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'velmo_udr!GetDate' ENGINE UDR;

-- Seconds since midnight, rounded, halves to even.
CREATE FUNCTION TIME_SECONDS (T TIMESTAMP)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!GetTime' ENGINE UDR;

-- 1 = Monday ... 7 = Sunday.
CREATE FUNCTION WEEKDAY_ISO (D TIMESTAMP)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!DayOfWeek' ENGINE UDR;

-- Month boundaries crossed from the first date to the second.
CREATE FUNCTION MONTHS_BETWEEN (FIRST_DATE TIMESTAMP, SECOND_DATE TIMESTAMP)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!GetNumMonths' ENGINE UDR;

/* ---- Text ------------------------------------------------------------- */

/* Windows-1251 text, one byte per character (see velmo.sql). */

-- The number of bytes of s.
CREATE FUNCTION STR_LENGTH (S VARCHAR(1024) CHARACTER SET WIN1251)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!StrLength' ENGINE UDR;

-- how_many bytes of s from 1-based position start_at; NULL when start_at is
-- beyond the end.
CREATE FUNCTION SUB_STR (S VARCHAR(1024) CHARACTER SET WIN1251, START_AT INTEGER, HOW_MANY INTEGER)
  RETURNS VARCHAR(1024) CHARACTER SET WIN1251
  EXTERNAL NAME 'velmo_udr!SubStr' ENGINE UDR;

-- s without its leading prefix when it begins with it, else s unchanged.
CREATE FUNCTION STRIP_PREFIX (S VARCHAR(1024) CHARACTER SET WIN1251,
                              PREFIX VARCHAR(1024) CHARACTER SET WIN1251)
  RETURNS VARCHAR(1024) CHARACTER SET WIN1251
  EXTERNAL NAME 'velmo_udr!GetPostfix' ENGINE UDR;

CREATE FUNCTION TO_UPPER (S VARCHAR(1024) CHARACTER SET WIN1251)
  RETURNS VARCHAR(1024) CHARACTER SET WIN1251
  EXTERNAL NAME 'velmo_udr!UpperCase' ENGINE UDR;

CREATE FUNCTION TO_LOWER (S VARCHAR(1024) CHARACTER SET WIN1251)
  RETURNS VARCHAR(1024) CHARACTER SET WIN1251
  EXTERNAL NAME 'velmo_udr!LowerCase' ENGINE UDR;

/* The code-page converters take and give raw bytes (OCTETS), as in velmo.sql. */

CREATE FUNCTION KOI8_TO_WIN1251 (S VARCHAR(1024) CHARACTER SET OCTETS)
  RETURNS VARCHAR(1024) CHARACTER SET OCTETS
  EXTERNAL NAME 'velmo_udr!Koi8ToWin1251' ENGINE UDR;

CREATE FUNCTION WIN1251_TO_KOI8 (S VARCHAR(1024) CHARACTER SET OCTETS)
  RETURNS VARCHAR(1024) CHARACTER SET OCTETS
  EXTERNAL NAME 'velmo_udr!Win1251ToKoi8' ENGINE UDR;

/* ---- Lists and BLOB settings ------------------------------------------ */

/* Lists, names and settings take the database's default character set, as in
   velmo.sql. */

-- The item at 0-based item_index of a comma list; NULL for an index out of
-- range, an empty item, or a NULL index.
CREATE FUNCTION LIST_ITEM (LIST_TEXT VARCHAR(4096), ITEM_INDEX INTEGER)
  RETURNS VARCHAR(4096)
  EXTERNAL NAME 'velmo_udr!GetCommaText' ENGINE UDR;

-- 1 when needle is one of the items of list_text, else 0 (also for a NULL).
CREATE FUNCTION IN_LIST (NEEDLE VARCHAR(255), LIST_TEXT VARCHAR(4096))
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!IsInclude' ENGINE UDR;

-- 1 when key_number is one of the numbers or in one of the ranges of
-- list_text, else 0 (also for a NULL key).
CREATE FUNCTION IN_NUMBER_LIST (LIST_TEXT VARCHAR(4096), KEY_NUMBER INTEGER)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!IsKeyGenInStr' ENGINE UDR;

-- The value of the first name=value line of a text BLOB whose name matches.
-- NULL for a missing name, an empty value or a NULL BLOB. A value longer
-- than 1024 characters raises "string right truncation".
CREATE FUNCTION BLOB_PARAM (PARAM_NAME VARCHAR(255), SETTINGS BLOB)
  RETURNS VARCHAR(1024)
  EXTERNAL NAME 'velmo_udr!GetBlobField' ENGINE UDR;

/* ---- Keys and the error log ------------------------------------------- */

-- The series number 0..127 of a key; -1 for a key shorter than 8 bytes.
CREATE FUNCTION KEY_SERIES (KEY_TEXT VARCHAR(255) CHARACTER SET WIN1251)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!GetKeyGen' ENGINE UDR;

-- 'mivt' for a text of 4 or more characters, else ''.
CREATE FUNCTION FIXED_PASSWORD (S VARCHAR(255) CHARACTER SET WIN1251)
  RETURNS VARCHAR(255) CHARACTER SET WIN1251
  EXTERNAL NAME 'velmo_udr!YieldPassword' ENGINE UDR;

-- Appends "dd.mm.yy hh:nn:ss:zzz:message" and a line feed to dbErrors.log in
-- the folder of the server's executable. Always 0.
CREATE FUNCTION LOG_ERROR (MESSAGE VARCHAR(1024) CHARACTER SET WIN1251)
  RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!ProtError' ENGINE UDR;
