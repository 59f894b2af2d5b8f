-- Substring, case and code-page functions answered by the engine.
SET LIST ON;

-- Shows the bytes of a text in hexadecimal, so that the answers below stay
-- plain ASCII whatever bytes they hold.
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
COMMIT;

SELECT HEX_BYTES(X'00FF7F80') AS hex_of_00ff7f80 FROM RDB$DATABASE;

-- ---- Length ------------------------------------------------------------------
SELECT STR_LENGTH('abc') AS len_abc, STR_LENGTH('') AS len_empty,
       STR_LENGTH(X'E0FF80') AS len_3_high_bytes, STR_LENGTH(NULL) AS len_null,
       STR_LENGTH('abc  ') AS len_char_keeps_blanks
FROM RDB$DATABASE;

-- ---- Substrings: brackets show where an empty answer is '' and not NULL ------
SELECT '[' || SUB_STR('abcdef', 1, 3) || ']' AS s_1_3,
       '[' || SUB_STR('abcdef', 2, 3) || ']' AS s_2_3,
       '[' || SUB_STR('abcdef', 0, 3) || ']' AS s_0_3,
       '[' || SUB_STR('abcdef', -5, 2) || ']' AS s_m5_2,
       '[' || SUB_STR('abcdef', 4, 10) || ']' AS s_4_10,
       '[' || SUB_STR('abcdef', 2, 2147483647) || ']' AS s_2_max,
       '[' || SUB_STR('abcdef', 6, 1) || ']' AS s_6_1,
       '[' || SUB_STR('abcdef', 3, 0) || ']' AS s_3_0_empty,
       '[' || SUB_STR('abcdef', 3, -1) || ']' AS s_3_m1_empty,
       '[' || SUB_STR('abcdef', -2147483648, 2147483647) || ']' AS s_min_max,
       '[' || SUB_STR('abcdef', 1, -2147483648) || ']' AS s_1_min_empty,
       '[' || SUB_STR('', 0, 1) || ']' AS s_empty_0_1_empty
FROM RDB$DATABASE;

-- A start beyond the end answers NULL.
SELECT SUB_STR('abcdef', 7, 1) AS s_7_1_null, SUB_STR('abcdef', 2147483647, 1) AS s_max_1_null,
       SUB_STR('', 1, 1) AS s_empty_1_1_null
FROM RDB$DATABASE;

-- ---- Prefixes -------------------------------------------------------------------
SELECT '[' || STRIP_PREFIX('abcdef', 'abc') || ']' AS p_abcdef_abc,
       '[' || STRIP_PREFIX('abab', 'ab') || ']' AS p_abab_ab_once,
       '[' || STRIP_PREFIX('xab', 'ab') || ']' AS p_xab_ab_not_leading,
       '[' || STRIP_PREFIX('ABc', 'ab') || ']' AS p_case_sensitive,
       '[' || STRIP_PREFIX('ab', 'abc') || ']' AS p_prefix_longer,
       '[' || STRIP_PREFIX('abc', 'abc') || ']' AS p_whole_is_empty,
       '[' || STRIP_PREFIX('abc', '') || ']' AS p_empty_prefix,
       '[' || STRIP_PREFIX('', 'ab') || ']' AS p_empty_subject,
       '[' || STRIP_PREFIX('', '') || ']' AS p_both_empty
FROM RDB$DATABASE;

-- ---- Case: the caller passes the text and gets the converted text back --------
SELECT TO_UPPER('Hello, World 42!') AS upper_ascii, TO_LOWER('Hello, World 42!') AS lower_ascii,
       '[' || TO_UPPER('') || ']' AS upper_empty
FROM RDB$DATABASE;

-- Windows-1251: ч а я -> ч А Y; Ч А Я -> Ч а Я; 0x80..0xBF unchanged.
SELECT HEX_BYTES(TO_UPPER(X'F7E0FF')) AS upper_f7e0ff,
       HEX_BYTES(TO_LOWER(X'D7C0DF')) AS lower_d7c0df,
       HEX_BYTES(TO_UPPER(X'80A8B8BF')) AS upper_80a8b8bf,
       HEX_BYTES(TO_LOWER(X'80A8B8BF')) AS lower_80a8b8bf
FROM RDB$DATABASE;

-- ---- Code pages -------------------------------------------------------------------
-- KOI8-U а (C1) becomes E0 and stays E0; є і ї ґ both ways; ASCII unchanged.
SELECT HEX_BYTES(KOI8_TO_WIN1251(X'C1')) AS k2w_c1,
       HEX_BYTES(KOI8_TO_WIN1251(X'A4A6A7AD')) AS k2w_a4a6a7ad,
       HEX_BYTES(WIN1251_TO_KOI8(X'BAB3BFB4')) AS w2k_bab3bfb4,
       KOI8_TO_WIN1251('plain ASCII 1') AS k2w_ascii,
       WIN1251_TO_KOI8('plain ASCII 1') AS w2k_ascii
FROM RDB$DATABASE;

-- Cyrillic text kept in a table column (character set NONE: bytes as they
-- are), converted to KOI8-U and stored, then converted back.
CREATE TABLE CYRILLIC (ID INTEGER, WIN VARCHAR(80), KOI VARCHAR(80));
COMMIT;
-- 1: Привет мир   2: Ґанок, їжак, єнот, ІЁ   3: АБВ...Я and а...я (all 66)
INSERT INTO CYRILLIC (ID, WIN) VALUES (1, X'CFF0E8E2E5F220ECE8F0');
INSERT INTO CYRILLIC (ID, WIN) VALUES (2, X'A5E0EDEEEA2C20BFE6E0EA2C20BAEDEEF22C20B2A8');
INSERT INTO CYRILLIC (ID, WIN) VALUES (3,
  X'C0C1C2C3C4C5A8C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF' ||
  X'E0E1E2E3E4E5B8E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF');
UPDATE CYRILLIC SET KOI = WIN1251_TO_KOI8(WIN);
COMMIT;
SELECT ID, HEX_BYTES(WIN) AS win_hex, HEX_BYTES(KOI) AS koi_hex,
       OCTET_LENGTH(KOI) - OCTET_LENGTH(WIN) AS length_change,
       IIF(KOI8_TO_WIN1251(KOI) = WIN, 'yes', 'no') AS back_to_win_equal,
       IIF(KOI = WIN, 'yes', 'no') AS koi_equals_win
FROM CYRILLIC ORDER BY ID;

-- Lower case of the Windows-1251 text: а..ю but not Ч and Я.
SELECT HEX_BYTES(TO_LOWER(WIN)) AS lower_win_hex FROM CYRILLIC WHERE ID = 3;

-- Every function in a PSQL block, the results kept in variables.
SET TERM ^;
EXECUTE BLOCK RETURNS (len INTEGER, piece VARCHAR(20), rest VARCHAR(20), up VARCHAR(20),
                       low VARCHAR(20), koi_hex VARCHAR(40), win_hex VARCHAR(40)) AS
  DECLARE t VARCHAR(20) = 'Tariff-42';
BEGIN
  len = STR_LENGTH(t);
  piece = SUB_STR(t, 1, 6);
  rest = STRIP_PREFIX(t, 'Tariff-');
  up = TO_UPPER(t);
  low = TO_LOWER(t);
  koi_hex = HEX_BYTES(WIN1251_TO_KOI8(X'F2E0F0E8F4'));
  win_hex = HEX_BYTES(KOI8_TO_WIN1251(X'D4C1D2C9C6'));
  SUSPEND;
END^
SET TERM ;^

-- The engine's own transliteration agrees with the library on every row (the
-- Ukrainian letters and all 66 Russian ones), both ways: the text read as
-- WIN1251 and cast to KOI8U gives the same bytes as WIN1251_TO_KOI8.
SELECT IIF(CAST(CAST(CAST(WIN AS VARCHAR(80) CHARACTER SET OCTETS) AS VARCHAR(80) CHARACTER SET WIN1251)
                AS VARCHAR(80) CHARACTER SET KOI8U)
           = CAST(CAST(KOI AS VARCHAR(80) CHARACTER SET OCTETS) AS VARCHAR(80) CHARACTER SET KOI8U),
           'yes', 'no') AS engine_w2k_agrees,
       IIF(CAST(CAST(CAST(KOI AS VARCHAR(80) CHARACTER SET OCTETS) AS VARCHAR(80) CHARACTER SET KOI8U)
                AS VARCHAR(80) CHARACTER SET WIN1251)
           = CAST(CAST(WIN AS VARCHAR(80) CHARACTER SET OCTETS) AS VARCHAR(80) CHARACTER SET WIN1251),
           'yes', 'no') AS engine_k2w_agrees
FROM CYRILLIC ORDER BY ID;

-- A text of 1,000 bytes, many blocks of the vectorised paths: the library's
-- KOI8-U agrees with the engine's transliteration, and converting back gives
-- the text again.
SELECT OCTET_LENGTH(k) AS long_koi_length,
       IIF(CAST(CAST(k AS VARCHAR(1000) CHARACTER SET OCTETS) AS VARCHAR(1000) CHARACTER SET KOI8U)
           = CAST(CAST(CAST(w AS VARCHAR(1000) CHARACTER SET OCTETS) AS VARCHAR(1000) CHARACTER SET WIN1251)
                  AS VARCHAR(1000) CHARACTER SET KOI8U),
           'yes', 'no') AS long_engine_agrees,
       IIF(KOI8_TO_WIN1251(k) = w, 'yes', 'no') AS long_back_to_win,
       IIF(k = w, 'yes', 'no') AS long_koi_equals_win
FROM (SELECT w, WIN1251_TO_KOI8(w) AS k
      FROM (SELECT LPAD('', 1000, X'CFF0E8E2E5F220' || 'ab, ') AS w FROM RDB$DATABASE));
