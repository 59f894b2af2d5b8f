-- The UDR functions read the declared types at run time: sizes raised in
-- the declarations need no rebuild, several declarations of one entry point
-- live side by side, and a declaration the entry point cannot take is
-- refused when it is made, with an error naming the function. In a UTF8
-- database, where a default-charset VARCHAR(n) holds 4n bytes.
SET LIST ON;

-- Raised to the largest sizes the engine accepts (8191 characters in UTF8,
-- 32765 bytes in WIN1251).
ALTER FUNCTION LIST_ITEM (LIST_TEXT VARCHAR(8191), ITEM_INDEX INTEGER) RETURNS VARCHAR(8191)
  EXTERNAL NAME 'velmo_udr!GetCommaText' ENGINE UDR;
ALTER FUNCTION IN_LIST (NEEDLE VARCHAR(8191), LIST_TEXT VARCHAR(8191)) RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!IsInclude' ENGINE UDR;
ALTER FUNCTION TO_UPPER (S VARCHAR(32765) CHARACTER SET WIN1251) RETURNS VARCHAR(32765) CHARACTER SET WIN1251
  EXTERNAL NAME 'velmo_udr!UpperCase' ENGINE UDR;
ALTER FUNCTION BLOB_PARAM (PARAM_NAME VARCHAR(255), SETTINGS BLOB) RETURNS VARCHAR(8191)
  EXTERNAL NAME 'velmo_udr!GetBlobField' ENGINE UDR;
-- A second, smaller declaration of SUB_STR's entry point.
CREATE FUNCTION SUB_STR_5 (S VARCHAR(20) CHARACTER SET WIN1251, START_AT INTEGER, HOW_MANY INTEGER)
  RETURNS VARCHAR(5) CHARACTER SET WIN1251
  EXTERNAL NAME 'velmo_udr!SubStr' ENGINE UDR;
COMMIT;

SELECT CHAR_LENGTH(LIST_ITEM(LPAD('', 8189, _UTF8 'ж') || ',x', 0)) AS item_8189_characters,
       OCTET_LENGTH(LIST_ITEM(LPAD('', 8189, _UTF8 'ж') || ',x', 0)) AS item_bytes,
       LIST_ITEM(LPAD('', 8189, _UTF8 'ж') || ',x', 1) AS last_item,
       IN_LIST(LPAD('', 8189, _UTF8 'ж'), 'a,' || LPAD('', 8189, _UTF8 'ж')) AS in_list_8191,
       CHAR_LENGTH(TO_UPPER(LPAD(_WIN1251 '', 32765, _WIN1251 'a'))) AS upper_32765,
       RIGHT(TO_UPPER(LPAD(_WIN1251 '', 32765, _WIN1251 'a')), 3) AS upper_tail,
       CHAR_LENGTH(BLOB_PARAM('v', CAST('v=' || LPAD('', 8191, _UTF8 'ж') AS BLOB))) AS blob_value_8191
FROM RDB$DATABASE;

-- The same entry point under two declarations in one statement.
SELECT SUB_STR('abcdefghij', 2, 8) AS sub_str_1024, SUB_STR_5('abcdefghij', 2, 5) AS sub_str_5
FROM RDB$DATABASE;

SET BAIL OFF;
-- A result longer than the smaller declaration: "string right truncation",
-- as the engine says it for a UDF.
SELECT SUB_STR_5('abcdefghij', 2, 8) AS sub_str_5_of_8 FROM RDB$DATABASE;
SELECT CHAR_LENGTH(BLOB_PARAM('v', CAST('v=' || LPAD('', 8192, _UTF8 'ж') AS BLOB))) AS blob_value_8192
FROM RDB$DATABASE;

-- Declarations the entry points cannot take: refused when they are made.
CREATE FUNCTION TOO_FEW (FLAGS INTEGER) RETURNS INTEGER EXTERNAL NAME 'velmo_udr!BIN_AND' ENGINE UDR;
CREATE FUNCTION WIDE_NUMBER (FLAGS BIGINT, BIT_NUMBER INTEGER) RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr!BIN_AND' ENGINE UDR;
CREATE FUNCTION FIXED_TEXT (S CHAR(10)) RETURNS VARCHAR(10) EXTERNAL NAME 'velmo_udr!UpperCase' ENGINE UDR;
CREATE FUNCTION SCALED (X DOUBLE PRECISION) RETURNS NUMERIC(9, 2) EXTERNAL NAME 'velmo_udr!Round' ENGINE UDR;
CREATE FUNCTION TEXT_FOR_BLOB (PARAM_NAME VARCHAR(255), SETTINGS VARCHAR(100)) RETURNS VARCHAR(100)
  EXTERNAL NAME 'velmo_udr!GetBlobField' ENGINE UDR;
CREATE FUNCTION NO_SUCH_ENTRY (FLAGS INTEGER) RETURNS INTEGER EXTERNAL NAME 'velmo_udr!NoSuchEntry' ENGINE UDR;
ALTER FUNCTION FLAG_BIT (FLAGS INTEGER) RETURNS INTEGER EXTERNAL NAME 'velmo_udr!BIN_AND' ENGINE UDR;
SET BAIL ON;
-- FLAG_BIT keeps its declaration.
SELECT FLAG_BIT(6, 2) AS flag_bit FROM RDB$DATABASE;

-- PSQL catches the module's own errors like any other.
SET TERM ^;
EXECUTE BLOCK RETURNS (caught_sqlstate CHAR(5)) AS
  DECLARE s VARCHAR(5);
BEGIN
  s = SUB_STR_5('abcdefghij', 1, 10);
  WHEN ANY DO BEGIN caught_sqlstate = SQLSTATE; SUSPEND; END
END^
SET TERM ;^
