-- The same text gives the same answer in a database of every default
-- character set (NONE, WIN1251, KOI8U, UTF8) and through a client connected
-- as WIN1251 or as UTF8: one answer file for every combination. The runner
-- sends this script in the client's character set and shows the output in
-- UTF-8. Texts reach the functions as literals, as X'..' bytes and from
-- columns of named character sets; columns of the database's default
-- character set feed only the lists and BLOB_PARAM, which take that set.
SET LIST ON;

-- Shows the bytes of a value in hexadecimal.
SET TERM ^;
CREATE FUNCTION HEX_BYTES(S VARCHAR(1024) CHARACTER SET OCTETS) RETURNS VARCHAR(2048) AS
  DECLARE i INTEGER = 1;
  DECLARE b INTEGER;
  DECLARE r VARCHAR(2048) = '';
BEGIN
  IF (S IS NULL) THEN RETURN NULL;
  WHILE (i <= OCTET_LENGTH(S)) DO
  BEGIN
    b = ASCII_VAL(SUBSTRING(S FROM i FOR 1));
    r = r || SUBSTRING('0123456789ABCDEF' FROM b / 16 + 1 FOR 1)
          || SUBSTRING('0123456789ABCDEF' FROM MOD(b, 16) + 1 FOR 1);
    i = i + 1;
  END
  RETURN r;
END^
SET TERM ;^

CREATE TABLE NAMED (W VARCHAR(40) CHARACTER SET WIN1251, K VARCHAR(40) CHARACTER SET KOI8U,
                    U VARCHAR(40) CHARACTER SET UTF8, N VARCHAR(40) CHARACTER SET NONE);
CREATE TABLE DEFAULTS (LIST VARCHAR(100), SETTINGS BLOB SUB_TYPE TEXT);
COMMIT;
INSERT INTO NAMED VALUES ('Привет', 'Привет', 'Привет', X'CFF0E8E2E5F2');
INSERT INTO DEFAULTS VALUES ('яблоко, "груша, зелёная", слива',
  'тариф=Льготный' || ASCII_CHAR(10) || 'Mode=наличные' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'город=Київ');
COMMIT;

-- ---- Text: Windows-1251, one byte per character -----------------------------
-- The case tables: ё, ч, Ё, Ч and Я stay, я becomes the Latin Y.
SELECT STR_LENGTH('Привет') AS len_privet,
       STR_LENGTH(LPAD('', 1024, 'ж')) AS len_1024_letters,
       SUB_STR('Привет, мир', 9, 3) AS sub_str_mir,
       STRIP_PREFIX('Тариф: Льготный', 'Тариф: ') AS strip_prefix,
       STRIP_PREFIX('Тариф: Льготный', 'тариф') AS strip_prefix_case,
       TO_UPPER('съешь же ещё этих мягких французских булок, да выпей чаю') AS to_upper,
       TO_LOWER('ЁЖ ЧАЙ ЩИ ЯД ЪЭЮ') AS to_lower
FROM RDB$DATABASE;

-- X'..' bytes reach the functions as they are and read as Windows-1251.
SELECT STR_LENGTH(X'CFF0E8E2E5F2') AS len_hex,
       TO_UPPER(X'EFF0E8E2E5F2') AS upper_hex_privet,
       HEX_BYTES(TO_UPPER(X'F7E0FF')) AS upper_hex_f7e0ff
FROM RDB$DATABASE;

-- Columns of named character sets are converted to Windows-1251; NONE bytes
-- are taken as Windows-1251.
SELECT STR_LENGTH(W) AS len_win1251, STR_LENGTH(K) AS len_koi8u, STR_LENGTH(U) AS len_utf8,
       STR_LENGTH(N) AS len_none, TO_UPPER(K) AS upper_koi8u, TO_LOWER(U) AS lower_utf8,
       TO_UPPER(N) AS upper_none, SUB_STR(U, 2, 3) AS sub_str_utf8
FROM NAMED;

-- ---- Keys and the password count characters, one byte each ------------------
SELECT KEY_SERIES('00000000') AS key_zeros, KEY_SERIES('ж0000000') AS key_first_letter,
       KEY_SERIES('0ж000000') AS key_second_letter, KEY_SERIES('жжжжжжж') AS key_7_letters,
       CHAR_LENGTH(FIXED_PASSWORD('жжж')) AS password_3_letters, FIXED_PASSWORD('жжжж') AS password_4_letters
FROM RDB$DATABASE;

-- ---- Code pages: raw bytes in, raw bytes out ----------------------------------
-- A text is converted by casting it to its code page first; the result is
-- read as text by casting it to the code page it is in. isql shows the bytes
-- of an OCTETS result in hexadecimal, whatever the client's character set.
SELECT HEX_BYTES(WIN1251_TO_KOI8(X'CFF0E8E2E5F2')) AS w2k_hex,
       HEX_BYTES(KOI8_TO_WIN1251(X'F0D2C9D7C5D4')) AS k2w_hex,
       HEX_BYTES(WIN1251_TO_KOI8(CAST('Привет' AS VARCHAR(20) CHARACTER SET WIN1251))) AS w2k_of_text,
       CAST(WIN1251_TO_KOI8(CAST('Привет' AS VARCHAR(20) CHARACTER SET WIN1251))
            AS VARCHAR(20) CHARACTER SET KOI8U) AS w2k_read_as_koi8u,
       CAST(KOI8_TO_WIN1251(K) AS VARCHAR(40) CHARACTER SET WIN1251) AS k2w_of_koi8u_column,
       WIN1251_TO_KOI8('plain') AS shown_as_bytes
FROM NAMED;

-- ---- Lists and keywords: the database's default character set ---------------
SELECT LIST_ITEM('яблоко, "груша, зелёная", слива', 1) AS list_item,
       LIST_ITEM(LIST, 2) AS list_item_column,
       IN_LIST('слива', LIST) AS in_list, IN_LIST('Слива', LIST) AS in_list_case,
       IN_LIST('груша, зелёная', LIST) AS in_list_quoted,
       IN_NUMBER_LIST('7, 10-12, ключ', 11) AS in_number_list,
       IN_NUMBER_LIST('7, 10-12, ключ', 0) AS in_number_list_word,
       ATTR_KIND('USECASH') AS attr_kind, ATTR_KIND('Привет') AS attr_kind_cyrillic
FROM DEFAULTS;

-- ---- Settings in a text BLOB of the database's default character set -------
SELECT BLOB_PARAM('тариф', SETTINGS) AS tariff, BLOB_PARAM('MODE', SETTINGS) AS mode_any_case,
       BLOB_PARAM('город', SETTINGS) AS city, BLOB_PARAM('нет', SETTINGS) AS missing
FROM DEFAULTS;

-- ---- The error log is Windows-1251 (shown after the output) -----------------
SELECT LOG_ERROR('Ошибка: тариф 12 без цены') AS log_error FROM RDB$DATABASE;

-- ---- A character Windows-1251 lacks (u umlaut, a CJK one) is refused ----------
SET BAIL OFF;
SELECT STR_LENGTH(CAST(X'C3BC' AS VARCHAR(1) CHARACTER SET UTF8)) AS len_u_umlaut FROM RDB$DATABASE;
SELECT TO_UPPER(CAST(X'E4B8AD' AS VARCHAR(1) CHARACTER SET UTF8)) AS upper_cjk FROM RDB$DATABASE;
SELECT LOG_ERROR(CAST(X'C3BC' AS VARCHAR(1) CHARACTER SET UTF8)) AS log_u_umlaut FROM RDB$DATABASE;
SET BAIL ON;
