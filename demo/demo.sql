-- A short tour of libvelmo, run by scripts/demo.sh.
-- Each group of functions is printed under a title: the title is selected
-- with SET LIST OFF and SET HEADING OFF, so that only its text shows, and the
-- answers under it with SET LIST ON, one "expression  value" line each.
SET HEADING OFF;

-- Flag words: the weight of a set bit, merging two words, a bit field.
SET LIST OFF;
SELECT '== Bits and flag words ==' FROM RDB$DATABASE;
SET LIST ON;
SELECT FLAG_BIT(5, 2) AS "FLAG_BIT(5, 2)",
       FLAGS_OR(5, 10) AS "FLAGS_OR(5, 10)",
       BIT_FIELD(90, 4, 1) AS "BIT_FIELD(90, 4, 1)",
       ATTR_KIND('USECASH') AS "ATTR_KIND('USECASH')",
       ATTR_KIND('KCID') AS "ATTR_KIND('KCID')"
FROM RDB$DATABASE;

-- Rounding: wraps to 32 bits, halves go to even, and the multiplier that
-- makes an amount whole.
SET LIST OFF;
SELECT '== Rounding ==' FROM RDB$DATABASE;
SET LIST ON;
SELECT TRUNC_INT(3000000000.5) AS "TRUNC_INT(3000000000.5)",
       ROUND_INT(2.5) AS "ROUND_INT(2.5)",
       TRUNC_FLOAT(-2.9) AS "TRUNC_FLOAT(-2.9)",
       FRAC_MULT(123.45) AS "FRAC_MULT(123.45)",
       FRAC_MULT(0.125) AS "FRAC_MULT(0.125)"
FROM RDB$DATABASE;

-- Dates: the day number, seconds of the day (halves to even), the weekday
-- (1 = Monday) and calendar months crossed; a DATE works as well as a TIMESTAMP.
SET LIST OFF;
SELECT '== Dates ==' FROM RDB$DATABASE;
SET LIST ON;
SELECT DAY_NUMBER(DATE '2000-01-01') AS "DAY_NUMBER(DATE '2000-01-01')",
       TIME_SECONDS(TIMESTAMP '2024-05-31 12:34:56.5000') AS "TIME_SECONDS(12:34:56.5)",
       WEEKDAY_ISO(TIMESTAMP '2024-05-31 23:59:59') AS "WEEKDAY_ISO(2024-05-31)",
       MONTHS_BETWEEN(DATE '2024-01-31', DATE '2024-02-01') AS "MONTHS_BETWEEN(Jan 31, Feb 1)",
       MONTHS_BETWEEN(DATE '2024-03-15', DATE '2023-12-01') AS "MONTHS_BETWEEN(Mar 15, Dec 1)"
FROM RDB$DATABASE;

-- Text: length, a piece by position, a prefix taken off, case, and Cyrillic
-- between Windows-1251 and KOI8-U (bytes shown as hex literals).
SET LIST OFF;
SELECT '== Text ==' FROM RDB$DATABASE;
SET LIST ON;
SELECT STR_LENGTH('tariff') AS "STR_LENGTH('tariff')",
       SUB_STR('abcdef', 2, 3) AS "SUB_STR('abcdef', 2, 3)",
       SUB_STR('abcdef', 7, 1) AS "SUB_STR('abcdef', 7, 1)",
       STRIP_PREFIX('KEY-1', 'KEY-') AS "STRIP_PREFIX('KEY-1', 'KEY-')",
       TO_UPPER('Hello, World') AS "TO_UPPER('Hello, World')",
       TO_LOWER('Hello, World') AS "TO_LOWER('Hello, World')",
       WIN1251_TO_KOI8(X'CFF0E8E2E5F2') = X'F0D2C9D7C5D4' AS "KOI8-U Privet is F0D2C9D7C5D4",
       KOI8_TO_WIN1251(X'F0D2C9D7C5D4') = X'CFF0E8E2E5F2' AS "and back to CFF0E8E2E5F2"
FROM RDB$DATABASE;

-- Comma lists: the item at a position (0-based; blanks dropped, quotes keep
-- commas), whether a string is an item, and whether a key is in a list of
-- numbers and ranges (hexadecimal with $ or 0x).
SET LIST OFF;
SELECT '== Lists ==' FROM RDB$DATABASE;
SET LIST ON;
SELECT LIST_ITEM('cash, card , "bank, transfer"', 1) AS "item 1 of cash, card, ...",
       LIST_ITEM('cash, card , "bank, transfer"', 2) AS "item 2: the quoted one",
       LIST_ITEM('cash,,card', 1) AS "LIST_ITEM('cash,,card', 1)",
       IN_LIST('card', 'cash, card') AS "IN_LIST('card', 'cash, card')",
       IN_LIST('Card', 'cash, card') AS "IN_LIST('Card', 'cash, card')",
       IN_NUMBER_LIST('1,5-7,10', 6) AS "IN_NUMBER_LIST('1,5-7,10', 6)",
       IN_NUMBER_LIST('1,5-7,10', 8) AS "IN_NUMBER_LIST('1,5-7,10', 8)",
       IN_NUMBER_LIST('$10-$1F', 20) AS "IN_NUMBER_LIST('$10-$1F', 20)"
FROM RDB$DATABASE;

-- Keys and the error log: a key's series number, the fixed password, and one
-- line appended to dbErrors.log beside the client program (for the demo:
-- build/demo/bin/dbErrors.log, as scripts/demo.sh runs a copy of isql-fb there).
SET LIST OFF;
SELECT '== Keys and the error log ==' FROM RDB$DATABASE;
SET LIST ON;
SELECT KEY_SERIES('00000000') AS "KEY_SERIES('00000000')",
       KEY_SERIES('z0121234') AS "KEY_SERIES('z0121234')",
       KEY_SERIES('0000000') AS "KEY_SERIES('0000000')",
       FIXED_PASSWORD('any text') AS "FIXED_PASSWORD('any text')",
       LOG_ERROR('demo: tariff 12 has no price') AS "LOG_ERROR(...)"
FROM RDB$DATABASE;

-- BLOB settings: the value of a name=value line in a text BLOB. Names compare
-- without case, the first matching line wins, and a missing name is NULL.
SET LIST OFF;
SELECT '== BLOB settings ==' FROM RDB$DATABASE;
SET LIST ON;
SET TERM ^;
EXECUTE BLOCK RETURNS ("rate" VARCHAR(20), "mode" VARCHAR(20), "RATE again" VARCHAR(20),
                       "missing" VARCHAR(20)) AS
  DECLARE settings BLOB SUB_TYPE TEXT;
BEGIN
  settings = 'mode=cash' || ASCII_CHAR(13) || ASCII_CHAR(10)
          || 'rate=0.5' || ASCII_CHAR(13) || ASCII_CHAR(10)
          || 'Rate=0.7';
  "rate" = BLOB_PARAM('rate', settings);
  "mode" = BLOB_PARAM('MODE', settings);
  "RATE again" = BLOB_PARAM('RATE', settings);
  "missing" = BLOB_PARAM('fee', settings);
  SUSPEND;
END^
SET TERM ;^
