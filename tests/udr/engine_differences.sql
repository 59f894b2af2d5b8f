-- Where the engine treats the two editions differently, side by side in one
-- UTF8 database: the UDR functions of sql/velmo_udr.sql and the same entry
-- points declared as UDFs of libvelmo (U_ names), as velmo.sql declares them.
-- This test keeps the engine's context lines, which differ too.
SET LIST ON;

DECLARE EXTERNAL FUNCTION U_STR_LENGTH
  CSTRING(1024) CHARACTER SET WIN1251 RETURNS INTEGER BY VALUE
  ENTRY_POINT 'StrLength' MODULE_NAME 'libvelmo';
DECLARE EXTERNAL FUNCTION U_TO_UPPER
  CSTRING(1024) CHARACTER SET WIN1251 RETURNS CSTRING(1024) CHARACTER SET WIN1251
  ENTRY_POINT 'UpperCase' MODULE_NAME 'libvelmo';
DECLARE EXTERNAL FUNCTION U_BLOB_PARAM
  CSTRING(255), BLOB RETURNS CSTRING(1024) FREE_IT
  ENTRY_POINT 'GetBlobField' MODULE_NAME 'libvelmo';
DECLARE EXTERNAL FUNCTION U_FLAG_BIT
  INTEGER, INTEGER RETURNS INTEGER BY VALUE
  ENTRY_POINT 'BIN_AND' MODULE_NAME 'libvelmo';
-- The longest text each type takes: CSTRING(32767), VARCHAR(32765).
DECLARE EXTERNAL FUNCTION U_LENGTH_32767
  CSTRING(32767) CHARACTER SET WIN1251 RETURNS INTEGER BY VALUE
  ENTRY_POINT 'StrLength' MODULE_NAME 'libvelmo';
CREATE FUNCTION LENGTH_32765 (S VARCHAR(32765) CHARACTER SET WIN1251) RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!StrLength' ENGINE UDR;
COMMIT;

-- A NUL byte ends a CSTRING and not a VARCHAR; the UDR functions end their
-- text at it themselves, so both editions answer alike.
SELECT STR_LENGTH(X'610062') AS udr_length, U_STR_LENGTH(X'610062') AS udf_length,
       TO_UPPER(X'6100626364') AS udr_upper, U_TO_UPPER(X'6100626364') AS udf_upper
FROM RDB$DATABASE;

-- A VARCHAR ends at 32765 bytes where a CSTRING allows 32767: a UDF takes a
-- 32767-byte text, the UDR edition's longest is 32765.
SELECT U_LENGTH_32767(LPAD(_WIN1251 '', 32767, _WIN1251 'a')) AS udf_32767,
       LENGTH_32765(LPAD(_WIN1251 '', 32765, _WIN1251 'a')) AS udr_32765
FROM RDB$DATABASE;
SET BAIL OFF;
CREATE FUNCTION LENGTH_32766 (S VARCHAR(32766) CHARACTER SET WIN1251) RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!StrLength' ENGINE UDR;
SELECT LENGTH_32765(LPAD(_WIN1251 '', 32766, _WIN1251 'a')) AS udr_32766 FROM RDB$DATABASE;

-- A result longer than declared in a UTF8 database (a default-charset
-- CSTRING(1024) holds 4096 bytes): the engine checks the characters of both
-- editions alike, up to 4096 bytes and beyond, and says the same, but for
-- the context line.
SELECT BLOB_PARAM('v', CAST('v=' || LPAD('', 1025, _UTF8 'ж') AS BLOB)) AS udr_1025 FROM RDB$DATABASE;
SELECT U_BLOB_PARAM('v', CAST('v=' || LPAD('', 1025, _UTF8 'ж') AS BLOB)) AS udf_1025 FROM RDB$DATABASE;
SELECT BLOB_PARAM('v', CAST('v=' || LPAD('', 5000, 'z') AS BLOB)) AS udr_5000 FROM RDB$DATABASE;
SELECT U_BLOB_PARAM('v', CAST('v=' || LPAD('', 5000, 'z') AS BLOB)) AS udf_5000 FROM RDB$DATABASE;

-- An argument longer than declared: the engine converts it before a UDR
-- function is entered, so its error has no context line at all.
SELECT STR_LENGTH(LPAD('', 1025, 't')) AS udr_1025 FROM RDB$DATABASE;
SELECT U_STR_LENGTH(LPAD('', 1025, 't')) AS udf_1025 FROM RDB$DATABASE;

-- Conversions between BLOB and other types: the engine refuses them for a
-- UDF's arguments and makes them for a UDR function's (a text becomes a
-- BLOB, a BLOB's text a number), so where the UDF edition raises an error
-- the UDR edition answers. With the CAST the UDF edition asks for, both
-- answer alike.
SELECT BLOB_PARAM('a', 'a=1') AS udr_text_as_blob FROM RDB$DATABASE;
SELECT U_BLOB_PARAM('a', 'a=1') AS udf_text_as_blob FROM RDB$DATABASE;
SELECT FLAG_BIT(CAST('6' AS BLOB), 2) AS udr_blob_as_number FROM RDB$DATABASE;
SELECT U_FLAG_BIT(CAST('6' AS BLOB), 2) AS udf_blob_as_number FROM RDB$DATABASE;
SELECT BLOB_PARAM('a', CAST('a=1' AS BLOB)) AS udr_cast, U_BLOB_PARAM('a', CAST('a=1' AS BLOB)) AS udf_cast,
       FLAG_BIT(CAST(CAST('6' AS BLOB) AS VARCHAR(10)), 2) AS udr_cast_number,
       U_FLAG_BIT(CAST(CAST('6' AS BLOB) AS VARCHAR(10)), 2) AS udf_cast_number
FROM RDB$DATABASE;
SET BAIL ON;
