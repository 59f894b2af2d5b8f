-- Both editions in one database, called with the same arguments: the UDR
-- functions of sql/velmo_udr.sql under their own names, the UDF edition's
-- declarations of sql/velmo.sql under U_ names. Several thousand arguments
-- (NULLs, the edges of each type, and texts of random bytes from a fixed
-- seed, many of them ASCII punctuation that the lists, settings and keys
-- react to, some longer than the declarations take) go to each pair of
-- functions; the answers must be the same value with the same NULL-ness, or
-- the same error (SQLSTATE and error code). Each function shows how many
-- calls it got, how many of them raised an error and how many answered
-- differently; the first differences are shown with their arguments.
SET LIST OFF;

CREATE TABLE TEXTS (ID INTEGER NOT NULL PRIMARY KEY, T VARCHAR(1100) CHARACTER SET NONE);
CREATE TABLE NUMBERS (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER);
CREATE TABLE REALS (ID INTEGER NOT NULL PRIMARY KEY, X DOUBLE PRECISION);
CREATE TABLE STAMPS (ID INTEGER NOT NULL PRIMARY KEY, TS TIMESTAMP);
CREATE TABLE SETTINGS (ID INTEGER NOT NULL PRIMARY KEY, B BLOB SUB_TYPE TEXT CHARACTER SET NONE,
                       NAME VARCHAR(40) CHARACTER SET NONE);
CREATE TABLE RESULTS (FUNCTION_NAME VARCHAR(20), CALLS INTEGER, ERRORS INTEGER, DIFFERENT INTEGER);
CREATE TABLE DIFFERENCES (FUNCTION_NAME VARCHAR(20), ARGUMENTS VARCHAR(300), UDF_ANSWER VARCHAR(300),
                          UDR_ANSWER VARCHAR(300));
COMMIT;

SET TERM ^;
CREATE FUNCTION HEX(S VARCHAR(8191) CHARACTER SET OCTETS) RETURNS VARCHAR(200) AS
  DECLARE i INTEGER = 1;
  DECLARE b INTEGER;
  DECLARE r VARCHAR(200) = '';
BEGIN
  IF (S IS NULL) THEN RETURN 'NULL';
  WHILE (i <= OCTET_LENGTH(S) AND i <= 60) DO
  BEGIN
    b = ASCII_VAL(SUBSTRING(S FROM i FOR 1));
    r = r || SUBSTRING('0123456789ABCDEF' FROM b / 16 + 1 FOR 1)
          || SUBSTRING('0123456789ABCDEF' FROM MOD(b, 16) + 1 FOR 1);
    i = i + 1;
  END
  RETURN 'x''' || r || IIF(OCTET_LENGTH(S) > 60, '...', '') || ''' (' || OCTET_LENGTH(S) || ' bytes)';
END^

-- The arguments, from a linear congruential generator with a fixed seed.
EXECUTE BLOCK AS
  DECLARE seed BIGINT = 20240531;
  DECLARE i INTEGER = 0;
  DECLARE n INTEGER;
  DECLARE k INTEGER;
  DECLARE c INTEGER;
  DECLARE t VARCHAR(1100) CHARACTER SET NONE;
  DECLARE punctuation VARCHAR(40) CHARACTER SET NONE;
  DECLARE keywords VARCHAR(200) CHARACTER SET NONE = 'USECASH,KCID,USEPIN,GAMES,CURRENCY,usecash,KCI,';
BEGIN
  punctuation = 'a,,"" -$x0%&7=1,29-4Ab' || ASCII_CHAR(13) || ASCII_CHAR(10) || ASCII_CHAR(9)
                || ASCII_CHAR(0) || ASCII_CHAR(255) || ASCII_CHAR(192) || ASCII_CHAR(193);
  -- Texts: NULL, '', then random ones of 0 to 23 bytes, every 40th of about
  -- the largest declared size (1015 to 1034 bytes), every 13th a keyword.
  INSERT INTO TEXTS VALUES (0, NULL);
  INSERT INTO TEXTS VALUES (1, '');
  i = 2;
  WHILE (i < 900) DO
  BEGIN
    seed = MOD(seed * 1103515245 + 12345, 2147483648);
    n = MOD(seed / 65536, 24);
    IF (MOD(i, 40) = 39) THEN n = 1015 + MOD(seed / 65536, 20);
    t = '';
    k = 0;
    WHILE (k < n) DO
    BEGIN
      seed = MOD(seed * 1103515245 + 12345, 2147483648);
      c = MOD(seed / 65536, 512);
      IF (c < 320) THEN
        t = t || SUBSTRING(punctuation FROM 1 + MOD(c, CHAR_LENGTH(punctuation)) FOR 1);
      ELSE
        t = t || ASCII_CHAR(MOD(c, 256));
      k = k + 1;
    END
    IF (MOD(i, 13) = 12) THEN
    BEGIN
      k = MOD(i / 13, 7);
      t = keywords;
      WHILE (k > 0) DO
      BEGIN
        t = SUBSTRING(t FROM POSITION(',' IN t) + 1);
        k = k - 1;
      END
      t = LEFT(t, POSITION(',' IN t) - 1);
    END
    INSERT INTO TEXTS VALUES (:i, :t);
    i = i + 1;
  END

  -- Integers: NULL, the edges, then random 32-bit values and small ones.
  INSERT INTO NUMBERS VALUES (0, NULL);
  INSERT INTO NUMBERS VALUES (1, 0);
  INSERT INTO NUMBERS VALUES (2, -1);
  INSERT INTO NUMBERS VALUES (3, 2147483647);
  INSERT INTO NUMBERS VALUES (4, -2147483648);
  INSERT INTO NUMBERS VALUES (5, 31);
  INSERT INTO NUMBERS VALUES (6, 32);
  INSERT INTO NUMBERS VALUES (7, 33);
  i = 8;
  WHILE (i < 300) DO
  BEGIN
    seed = MOD(seed * 1103515245 + 12345, 2147483648);
    IF (MOD(i, 2) = 0) THEN
      n = MOD(seed / 16, 41) - 8;
    ELSE
      n = CAST(seed * 2 - 2147483648 AS INTEGER);
    INSERT INTO NUMBERS VALUES (:i, :n);
    i = i + 1;
  END

  -- Doubles: NULL, the edges of rounding and of the 64-bit range, random ones.
  INSERT INTO REALS VALUES (0, NULL);
  INSERT INTO REALS VALUES (1, 0);
  INSERT INTO REALS VALUES (2, 2.5);
  INSERT INTO REALS VALUES (3, -2.5);
  INSERT INTO REALS VALUES (4, 0.125);
  INSERT INTO REALS VALUES (5, 9223372036854775807e0);
  INSERT INTO REALS VALUES (6, -9223372036854775808e0);
  INSERT INTO REALS VALUES (7, 1e300);
  INSERT INTO REALS VALUES (8, 1e-307);
  INSERT INTO REALS VALUES (9, 3000000000.5);
  i = 10;
  WHILE (i < 300) DO
  BEGIN
    seed = MOD(seed * 1103515245 + 12345, 2147483648);
    INSERT INTO REALS VALUES (:i, (:seed - 1073741824) / POWER(10, MOD(:seed, 9)));
    i = i + 1;
  END

  -- Timestamps: NULL, both ends of the calendar, random ones.
  INSERT INTO STAMPS VALUES (0, NULL);
  INSERT INTO STAMPS VALUES (1, TIMESTAMP '0001-01-01 00:00:00');
  INSERT INTO STAMPS VALUES (2, TIMESTAMP '9999-12-31 23:59:59.9999');
  INSERT INTO STAMPS VALUES (3, TIMESTAMP '1858-11-17 00:00:00');
  INSERT INTO STAMPS VALUES (4, TIMESTAMP '2024-05-31 23:59:59.5000');
  i = 5;
  WHILE (i < 200) DO
  BEGIN
    seed = MOD(seed * 1103515245 + 12345, 2147483648);
    INSERT INTO STAMPS VALUES (:i, DATEADD(MOD(:seed, 3650000) DAY TO TIMESTAMP '0001-01-01 00:00:00')
                                    + MOD(:seed / 7, 86400000) / 86400000e0);
    i = i + 1;
  END
END^

-- Settings BLOBs: lines of random names and values, joined by CR, LF or
-- CR LF, in segments of 256 bytes (concatenation in PSQL) or of the random
-- texts' own lengths; each with a name that is in it, in another case, or
-- not in it.
EXECUTE BLOCK AS
  DECLARE seed BIGINT = 7;
  DECLARE i INTEGER = 0;
  DECLARE k INTEGER;
  DECLARE lines INTEGER;
  DECLARE b BLOB SUB_TYPE TEXT CHARACTER SET NONE;
  DECLARE t VARCHAR(1100) CHARACTER SET NONE;
  DECLARE line_name VARCHAR(40) CHARACTER SET NONE;
  DECLARE asked VARCHAR(40) CHARACTER SET NONE;
BEGIN
  INSERT INTO SETTINGS VALUES (0, NULL, 'a');
  i = 1;
  WHILE (i < 150) DO
  BEGIN
    seed = MOD(seed * 1103515245 + 12345, 2147483648);
    lines = MOD(seed / 65536, 12);
    b = '';
    asked = 'none';
    k = 0;
    WHILE (k < lines) DO
    BEGIN
      seed = MOD(seed * 1103515245 + 12345, 2147483648);
      line_name = 'Key' || MOD(seed / 65536, 9);
      SELECT T FROM TEXTS WHERE ID = MOD(:seed, 898) + 2 INTO t;
      IF (MOD(seed / 16, 5) = 0) THEN t = LEFT(t, 200);
      b = b || line_name || '=' || LEFT(t, 200)
            || CASE MOD(seed / 32, 3) WHEN 0 THEN ASCII_CHAR(13) WHEN 1 THEN ASCII_CHAR(10)
                                      ELSE ASCII_CHAR(13) || ASCII_CHAR(10) END;
      IF (MOD(seed / 128, 3) = 0) THEN asked = line_name;
      IF (MOD(seed / 128, 3) = 1) THEN asked = UPPER(line_name);
      k = k + 1;
    END
    INSERT INTO SETTINGS VALUES (:i, :b, :asked);
    i = i + 1;
  END
END^

-- Each pair of functions over its arguments. A call that raises an error
-- answers with its SQLSTATE and error code instead of a value.
EXECUTE BLOCK AS
  DECLARE fn VARCHAR(20);
  DECLARE args VARCHAR(300);
  DECLARE calls INTEGER;
  DECLARE errors INTEGER;
  DECLARE different INTEGER;
  DECLARE ta VARCHAR(1100) CHARACTER SET NONE;
  DECLARE tb VARCHAR(1100) CHARACTER SET NONE;
  DECLARE na INTEGER;
  DECLARE nb INTEGER;
  DECLARE nc INTEGER;
  DECLARE x DOUBLE PRECISION;
  DECLARE sa TIMESTAMP;
  DECLARE sb TIMESTAMP;
  DECLARE b BLOB SUB_TYPE TEXT CHARACTER SET NONE;
  DECLARE u VARCHAR(8191) CHARACTER SET OCTETS;
  DECLARE r VARCHAR(8191) CHARACTER SET OCTETS;
  DECLARE ui INTEGER;
  DECLARE ri INTEGER;
  DECLARE ud DOUBLE PRECISION;
  DECLARE rd DOUBLE PRECISION;
  DECLARE ue VARCHAR(30);
  DECLARE re VARCHAR(30);
BEGIN
  -- Integer functions of integers.
  FOR SELECT f FROM (SELECT 'FLAG_BIT' f FROM RDB$DATABASE UNION ALL SELECT 'FLAGS_OR' FROM RDB$DATABASE
                     UNION ALL SELECT 'BIT_FIELD' FROM RDB$DATABASE) INTO fn DO
  BEGIN
    calls = 0; errors = 0; different = 0;
    FOR SELECT a.N, b.N, c.N FROM NUMBERS a JOIN NUMBERS b ON b.ID = MOD(a.ID * 7 + 3, 300)
                                        JOIN NUMBERS c ON c.ID = MOD(a.ID * 11 + 5, 300)
        INTO na, nb, nc DO
    BEGIN
      ui = NULL; ri = NULL; ue = NULL; re = NULL;
      BEGIN
        ui = CASE fn WHEN 'FLAG_BIT' THEN U_FLAG_BIT(na, nb) WHEN 'FLAGS_OR' THEN U_FLAGS_OR(na, nb)
                     ELSE U_BIT_FIELD(na, nb, nc) END;
        WHEN ANY DO ue = SQLSTATE || ' ' || GDSCODE;
      END
      BEGIN
        ri = CASE fn WHEN 'FLAG_BIT' THEN FLAG_BIT(na, nb) WHEN 'FLAGS_OR' THEN FLAGS_OR(na, nb)
                     ELSE BIT_FIELD(na, nb, nc) END;
        WHEN ANY DO re = SQLSTATE || ' ' || GDSCODE;
      END
      calls = calls + 1;
      IF (ue IS NOT NULL) THEN errors = errors + 1;
      IF (ui IS DISTINCT FROM ri OR ue IS DISTINCT FROM re) THEN
      BEGIN
        different = different + 1;
        INSERT INTO DIFFERENCES VALUES (:fn, :na || ', ' || :nb || ', ' || :nc,
                                        COALESCE(:ue, :ui, 'NULL'), COALESCE(:re, :ri, 'NULL'));
      END
    END
    INSERT INTO RESULTS VALUES (:fn, :calls, :errors, :different);
  END

  -- Functions of a double.
  FOR SELECT f FROM (SELECT 'TRUNC_INT' f FROM RDB$DATABASE UNION ALL SELECT 'ROUND_INT' FROM RDB$DATABASE
                     UNION ALL SELECT 'TRUNC_FLOAT' FROM RDB$DATABASE
                     UNION ALL SELECT 'FRAC_MULT' FROM RDB$DATABASE) INTO fn DO
  BEGIN
    calls = 0; errors = 0; different = 0;
    FOR SELECT X FROM REALS INTO x DO
    BEGIN
      ud = NULL; rd = NULL; ue = NULL; re = NULL;
      BEGIN
        ud = CASE fn WHEN 'TRUNC_INT' THEN U_TRUNC_INT(x) WHEN 'ROUND_INT' THEN U_ROUND_INT(x)
                     WHEN 'TRUNC_FLOAT' THEN U_TRUNC_FLOAT(x) ELSE U_FRAC_MULT(x) END;
        WHEN ANY DO ue = SQLSTATE || ' ' || GDSCODE;
      END
      BEGIN
        rd = CASE fn WHEN 'TRUNC_INT' THEN TRUNC_INT(x) WHEN 'ROUND_INT' THEN ROUND_INT(x)
                     WHEN 'TRUNC_FLOAT' THEN TRUNC_FLOAT(x) ELSE FRAC_MULT(x) END;
        WHEN ANY DO re = SQLSTATE || ' ' || GDSCODE;
      END
      calls = calls + 1;
      IF (ue IS NOT NULL) THEN errors = errors + 1;
      IF (ud IS DISTINCT FROM rd OR ue IS DISTINCT FROM re) THEN
      BEGIN
        different = different + 1;
        INSERT INTO DIFFERENCES VALUES (:fn, :x, COALESCE(:ue, :ud, 'NULL'), COALESCE(:re, :rd, 'NULL'));
      END
    END
    INSERT INTO RESULTS VALUES (:fn, :calls, :errors, :different);
  END

  -- Functions of timestamps.
  FOR SELECT f FROM (SELECT 'DAY_NUMBER' f FROM RDB$DATABASE UNION ALL SELECT 'TIME_SECONDS' FROM RDB$DATABASE
                     UNION ALL SELECT 'WEEKDAY_ISO' FROM RDB$DATABASE
                     UNION ALL SELECT 'MONTHS_BETWEEN' FROM RDB$DATABASE) INTO fn DO
  BEGIN
    calls = 0; errors = 0; different = 0;
    FOR SELECT a.TS, b.TS FROM STAMPS a JOIN STAMPS b ON b.ID = MOD(a.ID * 7 + 3, 200) INTO sa, sb DO
    BEGIN
      ud = NULL; rd = NULL; ue = NULL; re = NULL;
      BEGIN
        ud = CASE fn WHEN 'DAY_NUMBER' THEN U_DAY_NUMBER(sa) WHEN 'TIME_SECONDS' THEN U_TIME_SECONDS(sa)
                     WHEN 'WEEKDAY_ISO' THEN U_WEEKDAY_ISO(sa) ELSE U_MONTHS_BETWEEN(sa, sb) END;
        WHEN ANY DO ue = SQLSTATE || ' ' || GDSCODE;
      END
      BEGIN
        rd = CASE fn WHEN 'DAY_NUMBER' THEN DAY_NUMBER(sa) WHEN 'TIME_SECONDS' THEN TIME_SECONDS(sa)
                     WHEN 'WEEKDAY_ISO' THEN WEEKDAY_ISO(sa) ELSE MONTHS_BETWEEN(sa, sb) END;
        WHEN ANY DO re = SQLSTATE || ' ' || GDSCODE;
      END
      calls = calls + 1;
      IF (ue IS NOT NULL) THEN errors = errors + 1;
      IF (ud IS DISTINCT FROM rd OR ue IS DISTINCT FROM re) THEN
      BEGIN
        different = different + 1;
        INSERT INTO DIFFERENCES VALUES (:fn, COALESCE(:sa, 'NULL') || ', ' || COALESCE(:sb, 'NULL'),
                                        COALESCE(:ue, :ud, 'NULL'), COALESCE(:re, :rd, 'NULL'));
      END
    END
    INSERT INTO RESULTS VALUES (:fn, :calls, :errors, :different);
  END

  -- Integer functions of one text.
  FOR SELECT f FROM (SELECT 'ATTR_KIND' f FROM RDB$DATABASE UNION ALL SELECT 'STR_LENGTH' FROM RDB$DATABASE
                     UNION ALL SELECT 'KEY_SERIES' FROM RDB$DATABASE) INTO fn DO
  BEGIN
    calls = 0; errors = 0; different = 0;
    FOR SELECT T FROM TEXTS INTO ta DO
    BEGIN
      ui = NULL; ri = NULL; ue = NULL; re = NULL;
      BEGIN
        ui = CASE fn WHEN 'ATTR_KIND' THEN U_ATTR_KIND(ta) WHEN 'STR_LENGTH' THEN U_STR_LENGTH(ta)
                     ELSE U_KEY_SERIES(ta) END;
        WHEN ANY DO ue = SQLSTATE || ' ' || GDSCODE;
      END
      BEGIN
        ri = CASE fn WHEN 'ATTR_KIND' THEN ATTR_KIND(ta) WHEN 'STR_LENGTH' THEN STR_LENGTH(ta)
                     ELSE KEY_SERIES(ta) END;
        WHEN ANY DO re = SQLSTATE || ' ' || GDSCODE;
      END
      calls = calls + 1;
      IF (ue IS NOT NULL) THEN errors = errors + 1;
      IF (ui IS DISTINCT FROM ri OR ue IS DISTINCT FROM re) THEN
      BEGIN
        different = different + 1;
        INSERT INTO DIFFERENCES VALUES (:fn, HEX(:ta), COALESCE(:ue, :ui, 'NULL'), COALESCE(:re, :ri, 'NULL'));
      END
    END
    INSERT INTO RESULTS VALUES (:fn, :calls, :errors, :different);
  END

  -- Text functions of one text (the in-place functions of the UDF edition).
  FOR SELECT f FROM (SELECT 'TO_UPPER' f FROM RDB$DATABASE UNION ALL SELECT 'TO_LOWER' FROM RDB$DATABASE
                     UNION ALL SELECT 'KOI8_TO_WIN1251' FROM RDB$DATABASE
                     UNION ALL SELECT 'WIN1251_TO_KOI8' FROM RDB$DATABASE
                     UNION ALL SELECT 'FIXED_PASSWORD' FROM RDB$DATABASE) INTO fn DO
  BEGIN
    calls = 0; errors = 0; different = 0;
    FOR SELECT T FROM TEXTS INTO ta DO
    BEGIN
      u = NULL; r = NULL; ue = NULL; re = NULL;
      BEGIN
        u = CASE fn WHEN 'TO_UPPER' THEN U_TO_UPPER(ta) WHEN 'TO_LOWER' THEN U_TO_LOWER(ta)
                    WHEN 'KOI8_TO_WIN1251' THEN U_KOI8_TO_WIN1251(ta)
                    WHEN 'WIN1251_TO_KOI8' THEN U_WIN1251_TO_KOI8(ta) ELSE U_FIXED_PASSWORD(ta) END;
        WHEN ANY DO ue = SQLSTATE || ' ' || GDSCODE;
      END
      BEGIN
        r = CASE fn WHEN 'TO_UPPER' THEN TO_UPPER(ta) WHEN 'TO_LOWER' THEN TO_LOWER(ta)
                    WHEN 'KOI8_TO_WIN1251' THEN KOI8_TO_WIN1251(ta)
                    WHEN 'WIN1251_TO_KOI8' THEN WIN1251_TO_KOI8(ta) ELSE FIXED_PASSWORD(ta) END;
        WHEN ANY DO re = SQLSTATE || ' ' || GDSCODE;
      END
      calls = calls + 1;
      IF (ue IS NOT NULL) THEN errors = errors + 1;
      IF (u IS DISTINCT FROM r OR OCTET_LENGTH(u) IS DISTINCT FROM OCTET_LENGTH(r) OR ue IS DISTINCT FROM re) THEN
      BEGIN
        different = different + 1;
        INSERT INTO DIFFERENCES VALUES (:fn, HEX(:ta), COALESCE(:ue, HEX(:u)), COALESCE(:re, HEX(:r)));
      END
    END
    INSERT INTO RESULTS VALUES (:fn, :calls, :errors, :different);
  END

  -- SUB_STR, and LIST_ITEM and IN_NUMBER_LIST: a text and numbers.
  FOR SELECT f FROM (SELECT 'SUB_STR' f FROM RDB$DATABASE UNION ALL SELECT 'LIST_ITEM' FROM RDB$DATABASE
                     UNION ALL SELECT 'IN_NUMBER_LIST' FROM RDB$DATABASE) INTO fn DO
  BEGIN
    calls = 0; errors = 0; different = 0;
    FOR SELECT t.T, a.N, b.N FROM TEXTS t JOIN NUMBERS a ON a.ID = MOD(t.ID * 3, 300)
                                        JOIN NUMBERS b ON b.ID = MOD(t.ID * 5 + 1, 300)
        INTO ta, na, nb DO
    BEGIN
      u = NULL; r = NULL; ue = NULL; re = NULL;
      BEGIN
        u = CASE fn WHEN 'SUB_STR' THEN U_SUB_STR(ta, na, nb) WHEN 'LIST_ITEM' THEN U_LIST_ITEM(ta, na)
                    ELSE U_IN_NUMBER_LIST(ta, na) END;
        WHEN ANY DO ue = SQLSTATE || ' ' || GDSCODE;
      END
      BEGIN
        r = CASE fn WHEN 'SUB_STR' THEN SUB_STR(ta, na, nb) WHEN 'LIST_ITEM' THEN LIST_ITEM(ta, na)
                    ELSE IN_NUMBER_LIST(ta, na) END;
        WHEN ANY DO re = SQLSTATE || ' ' || GDSCODE;
      END
      calls = calls + 1;
      IF (ue IS NOT NULL) THEN errors = errors + 1;
      IF (u IS DISTINCT FROM r OR OCTET_LENGTH(u) IS DISTINCT FROM OCTET_LENGTH(r) OR ue IS DISTINCT FROM re) THEN
      BEGIN
        different = different + 1;
        INSERT INTO DIFFERENCES VALUES (:fn, HEX(:ta) || ', ' || COALESCE(:na, 'NULL') || ', ' || COALESCE(:nb, 'NULL'),
                                        COALESCE(:ue, HEX(:u)), COALESCE(:re, HEX(:r)));
      END
    END
    INSERT INTO RESULTS VALUES (:fn, :calls, :errors, :different);
  END

  -- STRIP_PREFIX and IN_LIST: two texts, the second often a piece of the first.
  FOR SELECT f FROM (SELECT 'STRIP_PREFIX' f FROM RDB$DATABASE UNION ALL SELECT 'IN_LIST' FROM RDB$DATABASE) INTO fn DO
  BEGIN
    calls = 0; errors = 0; different = 0;
    FOR SELECT a.T, IIF(MOD(a.ID, 3) = 0, b.T, IIF(MOD(a.ID, 3) = 1, LEFT(a.T, MOD(a.ID, 7)),
                                                    LIST_ITEM(a.T, MOD(a.ID, 4))))
        FROM TEXTS a JOIN TEXTS b ON b.ID = MOD(a.ID * 7 + 3, 900) INTO ta, tb DO
    BEGIN
      u = NULL; r = NULL; ue = NULL; re = NULL;
      BEGIN
        u = IIF(fn = 'STRIP_PREFIX', U_STRIP_PREFIX(ta, tb), U_IN_LIST(tb, ta));
        WHEN ANY DO ue = SQLSTATE || ' ' || GDSCODE;
      END
      BEGIN
        r = IIF(fn = 'STRIP_PREFIX', STRIP_PREFIX(ta, tb), IN_LIST(tb, ta));
        WHEN ANY DO re = SQLSTATE || ' ' || GDSCODE;
      END
      calls = calls + 1;
      IF (ue IS NOT NULL) THEN errors = errors + 1;
      IF (u IS DISTINCT FROM r OR OCTET_LENGTH(u) IS DISTINCT FROM OCTET_LENGTH(r) OR ue IS DISTINCT FROM re) THEN
      BEGIN
        different = different + 1;
        INSERT INTO DIFFERENCES VALUES (:fn, HEX(:ta) || ', ' || HEX(:tb), COALESCE(:ue, HEX(:u)), COALESCE(:re, HEX(:r)));
      END
    END
    INSERT INTO RESULTS VALUES (:fn, :calls, :errors, :different);
  END

  -- BLOB_PARAM: each BLOB with its name, and with random texts as names.
  fn = 'BLOB_PARAM';
  calls = 0; errors = 0; different = 0;
  FOR SELECT s.B, IIF(MOD(s.ID, 4) = 3, t.T, s.NAME) FROM SETTINGS s JOIN TEXTS t ON t.ID = MOD(s.ID * 13, 900)
      INTO b, ta DO
  BEGIN
    u = NULL; r = NULL; ue = NULL; re = NULL;
    BEGIN
      u = U_BLOB_PARAM(ta, b);
      WHEN ANY DO ue = SQLSTATE || ' ' || GDSCODE;
    END
    BEGIN
      r = BLOB_PARAM(ta, b);
      WHEN ANY DO re = SQLSTATE || ' ' || GDSCODE;
    END
    calls = calls + 1;
    IF (ue IS NOT NULL) THEN errors = errors + 1;
    IF (u IS DISTINCT FROM r OR OCTET_LENGTH(u) IS DISTINCT FROM OCTET_LENGTH(r) OR ue IS DISTINCT FROM re) THEN
    BEGIN
      different = different + 1;
      INSERT INTO DIFFERENCES VALUES (:fn, HEX(:ta), COALESCE(:ue, HEX(:u)), COALESCE(:re, HEX(:r)));
    END
  END
  INSERT INTO RESULTS VALUES (:fn, :calls, :errors, :different);

  -- LOG_ERROR on a few texts: both answer 0 (the lines themselves are
  -- compared by the SQL tests).
  fn = 'LOG_ERROR';
  calls = 0; errors = 0; different = 0;
  FOR SELECT T FROM TEXTS WHERE ID < 2 OR MOD(ID, 13) = 12 ROWS 12 INTO ta DO
  BEGIN
    ui = NULL; ri = NULL; ue = NULL; re = NULL;
    BEGIN
      ui = U_LOG_ERROR(ta);
      WHEN ANY DO ue = SQLSTATE || ' ' || GDSCODE;
    END
    BEGIN
      ri = LOG_ERROR(ta);
      WHEN ANY DO re = SQLSTATE || ' ' || GDSCODE;
    END
    calls = calls + 1;
    IF (ue IS NOT NULL) THEN errors = errors + 1;
    IF (ui IS DISTINCT FROM ri OR ue IS DISTINCT FROM re) THEN
    BEGIN
      different = different + 1;
      INSERT INTO DIFFERENCES VALUES (:fn, HEX(:ta), COALESCE(:ue, :ui, 'NULL'), COALESCE(:re, :ri, 'NULL'));
    END
  END
  INSERT INTO RESULTS VALUES (:fn, :calls, :errors, :different);
END^
SET TERM ;^

SELECT FUNCTION_NAME, CALLS, ERRORS, DIFFERENT FROM RESULTS ORDER BY FUNCTION_NAME;
SET LIST ON;
SELECT COUNT(*) AS functions_compared, SUM(CALLS) AS calls, SUM(DIFFERENT) AS different FROM RESULTS;
SELECT FIRST 10 * FROM DIFFERENCES;
