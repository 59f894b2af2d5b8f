/*
 * libvelmo: switches a database from the UDF edition (velmo.sql) to the UDR
 * edition (velmo_udr.sql) in place, keeping every view, procedure, trigger,
 * check constraint, computed column and index that uses the functions, and
 * their answers.
 *
 *     isql-fb -i velmo_udf_to_udr.sql /path/to/database.fdb
 *
 * Install libvelmo_udr.so first (README, "The UDR edition"). The script takes
 * each of the 26 functions in turn and says what it did:
 *
 *   switched   a UDF of libvelmo (module named libvelmo or libvelmo.so, with
 *              or without a folder): now the same function of velmo_udr, by
 *              ALTER FUNCTION ... ENGINE UDR, with the arguments and result
 *              it has (a CSTRING(n) becomes a VARCHAR(n) in the same
 *              character set, so sizes raised for this database stay).
 *   narrowed   switched, and a text declared longer than a VARCHAR can be
 *              (32765 bytes) was declared at that length.
 *   declared   the function was missing: declared as velmo_udr.sql does.
 *   unchanged  it is the UDR edition's already.
 *   skipped    a function of that name exists but is neither (e.g. a PSQL
 *              function, or an external function of another module): left
 *              alone.
 *
 * Everything happens in one transaction: when any function cannot be
 * switched (the module refuses a declaration it cannot take, naming the
 * function, when the transaction commits), the script stops there, nothing
 * is changed and nothing is listed. The UDF library
 * is not used any more afterwards; it can stay installed.
 */

SET BAIL ON;
SET LIST OFF;
SET TERM ^;
-- Every change first; what was done with each function is kept in the
-- session's context (VELMO_SWITCH: "NAME action;" for each) and listed once
-- the changes are committed. The engine checks each new declaration with
-- the module when the transaction commits, so nothing is listed when the
-- switch is refused.
EXECUTE BLOCK AS
  DECLARE function_name VARCHAR(31);
  DECLARE action VARCHAR(12);
  DECLARE done VARCHAR(2000) = '';
  DECLARE ignored INTEGER;
  DECLARE entry VARCHAR(31);
  DECLARE arg_names VARCHAR(100);
  DECLARE declaration VARCHAR(300);
  DECLARE ret SMALLINT;
  DECLARE pos SMALLINT;
  DECLARE field_type SMALLINT;
  DECLARE field_scale SMALLINT;
  DECLARE text_length INTEGER;
  DECLARE set_name VARCHAR(63);
  DECLARE set_bytes SMALLINT;
  DECLARE t VARCHAR(100);
  DECLARE args VARCHAR(1000);
  DECLARE result_type VARCHAR(100);
  DECLARE narrowed BOOLEAN;
  DECLARE arg_name VARCHAR(31);
  DECLARE rest VARCHAR(100);
  DECLARE k SMALLINT;
BEGIN
  -- Name, entry point, the argument names and the declaration of
  -- velmo_udr.sql (every one 'velmo_udr!<entry point>').
  FOR
    SELECT 'FLAG_BIT', 'BIN_AND', 'FLAGS,BIT_NUMBER',
           '(FLAGS INTEGER, BIT_NUMBER INTEGER) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'FLAGS_OR', 'BIN_OR', 'A,B',
           '(A INTEGER, B INTEGER) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'BIT_FIELD', 'GetBits', 'FLAGS,HIGH_BIT,LOW_BIT',
           '(FLAGS INTEGER, HIGH_BIT INTEGER, LOW_BIT INTEGER) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'ATTR_KIND', 'BIN_BIT', 'KEYWORD',
           '(KEYWORD VARCHAR(255)) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TRUNC_INT', 'Trunc', 'X',
           '(X DOUBLE PRECISION) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'ROUND_INT', 'Round', 'X',
           '(X DOUBLE PRECISION) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TRUNC_FLOAT', 'Trunc_flt', 'X',
           '(X DOUBLE PRECISION) RETURNS DOUBLE PRECISION'
    FROM RDB$DATABASE UNION ALL
    SELECT 'FRAC_MULT', 'GetFracMult', 'X',
           '(X DOUBLE PRECISION) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'DAY_NUMBER', 'GetDate', 'D',
           '(D TIMESTAMP) RETURNS DOUBLE PRECISION'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TIME_SECONDS', 'GetTime', 'T',
           '(T TIMESTAMP) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'WEEKDAY_ISO', 'DayOfWeek', 'D',
           '(D TIMESTAMP) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'MONTHS_BETWEEN', 'GetNumMonths', 'FIRST_DATE,SECOND_DATE',
           '(FIRST_DATE TIMESTAMP, SECOND_DATE TIMESTAMP) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'STR_LENGTH', 'StrLength', 'S',
           '(S VARCHAR(1024) CHARACTER SET WIN1251) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'SUB_STR', 'SubStr', 'S,START_AT,HOW_MANY',
           '(S VARCHAR(1024) CHARACTER SET WIN1251, START_AT INTEGER, HOW_MANY INTEGER) '
           || 'RETURNS VARCHAR(1024) CHARACTER SET WIN1251'
    FROM RDB$DATABASE UNION ALL
    SELECT 'STRIP_PREFIX', 'GetPostfix', 'S,PREFIX',
           '(S VARCHAR(1024) CHARACTER SET WIN1251, PREFIX VARCHAR(1024) CHARACTER SET WIN1251) '
           || 'RETURNS VARCHAR(1024) CHARACTER SET WIN1251'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TO_UPPER', 'UpperCase', 'S',
           '(S VARCHAR(1024) CHARACTER SET WIN1251) RETURNS VARCHAR(1024) CHARACTER SET WIN1251'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TO_LOWER', 'LowerCase', 'S',
           '(S VARCHAR(1024) CHARACTER SET WIN1251) RETURNS VARCHAR(1024) CHARACTER SET WIN1251'
    FROM RDB$DATABASE UNION ALL
    SELECT 'KOI8_TO_WIN1251', 'Koi8ToWin1251', 'S',
           '(S VARCHAR(1024) CHARACTER SET OCTETS) RETURNS VARCHAR(1024) CHARACTER SET OCTETS'
    FROM RDB$DATABASE UNION ALL
    SELECT 'WIN1251_TO_KOI8', 'Win1251ToKoi8', 'S',
           '(S VARCHAR(1024) CHARACTER SET OCTETS) RETURNS VARCHAR(1024) CHARACTER SET OCTETS'
    FROM RDB$DATABASE UNION ALL
    SELECT 'LIST_ITEM', 'GetCommaText', 'LIST_TEXT,ITEM_INDEX',
           '(LIST_TEXT VARCHAR(4096), ITEM_INDEX INTEGER) RETURNS VARCHAR(4096)'
    FROM RDB$DATABASE UNION ALL
    SELECT 'IN_LIST', 'IsInclude', 'NEEDLE,LIST_TEXT',
           '(NEEDLE VARCHAR(255), LIST_TEXT VARCHAR(4096)) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'IN_NUMBER_LIST', 'IsKeyGenInStr', 'LIST_TEXT,KEY_NUMBER',
           '(LIST_TEXT VARCHAR(4096), KEY_NUMBER INTEGER) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'BLOB_PARAM', 'GetBlobField', 'PARAM_NAME,SETTINGS',
           '(PARAM_NAME VARCHAR(255), SETTINGS BLOB) RETURNS VARCHAR(1024)'
    FROM RDB$DATABASE UNION ALL
    SELECT 'KEY_SERIES', 'GetKeyGen', 'KEY_TEXT',
           '(KEY_TEXT VARCHAR(255) CHARACTER SET WIN1251) RETURNS INTEGER'
    FROM RDB$DATABASE UNION ALL
    SELECT 'FIXED_PASSWORD', 'YieldPassword', 'S',
           '(S VARCHAR(255) CHARACTER SET WIN1251) RETURNS VARCHAR(255) CHARACTER SET WIN1251'
    FROM RDB$DATABASE UNION ALL
    SELECT 'LOG_ERROR', 'ProtError', 'MESSAGE',
           '(MESSAGE VARCHAR(1024) CHARACTER SET WIN1251) RETURNS INTEGER'
    FROM RDB$DATABASE
    INTO function_name, entry, arg_names, declaration
  DO BEGIN
    function_name = TRIM(function_name);
    entry = TRIM(entry);
    arg_names = TRIM(arg_names) || ',';
    declaration = TRIM(declaration);
    IF (NOT EXISTS(SELECT * FROM RDB$FUNCTIONS
                   WHERE RDB$FUNCTION_NAME = :function_name AND RDB$PACKAGE_NAME IS NULL)) THEN
    BEGIN
      EXECUTE STATEMENT 'CREATE FUNCTION ' || function_name || ' ' || declaration
                        || ' EXTERNAL NAME ''velmo_udr!' || entry || ''' ENGINE UDR';
      action = 'declared';
    END
    ELSE IF (EXISTS(SELECT * FROM RDB$FUNCTIONS
                    WHERE RDB$FUNCTION_NAME = :function_name AND RDB$PACKAGE_NAME IS NULL
                      AND TRIM(RDB$ENGINE_NAME) = 'UDR'
                      AND TRIM(RDB$ENTRYPOINT) = 'velmo_udr!' || :entry)) THEN
      action = 'unchanged';
    ELSE IF (NOT EXISTS(SELECT * FROM RDB$FUNCTIONS
                        WHERE RDB$FUNCTION_NAME = :function_name AND RDB$PACKAGE_NAME IS NULL
                          AND RDB$LEGACY_FLAG = 1
                          AND (TRIM(RDB$MODULE_NAME) IN ('libvelmo', 'libvelmo.so')
                               OR TRIM(RDB$MODULE_NAME) LIKE '%/libvelmo'
                               OR TRIM(RDB$MODULE_NAME) LIKE '%/libvelmo.so'))) THEN
      action = 'skipped';
    ELSE
    BEGIN
      -- The UDF's own arguments and result, as a UDR declaration: the same
      -- types, sizes and character sets, a CSTRING as a VARCHAR.
      SELECT RDB$RETURN_ARGUMENT FROM RDB$FUNCTIONS
      WHERE RDB$FUNCTION_NAME = :function_name AND RDB$PACKAGE_NAME IS NULL
      INTO ret;
      args = '';
      result_type = '';
      narrowed = FALSE;
      rest = arg_names;
      k = 0;
      FOR SELECT a.RDB$ARGUMENT_POSITION, a.RDB$FIELD_TYPE, a.RDB$FIELD_SCALE, a.RDB$CHARACTER_LENGTH,
                 TRIM(c.RDB$CHARACTER_SET_NAME), c.RDB$BYTES_PER_CHARACTER
          FROM RDB$FUNCTION_ARGUMENTS a
          LEFT JOIN RDB$CHARACTER_SETS c ON c.RDB$CHARACTER_SET_ID = a.RDB$CHARACTER_SET_ID
          WHERE a.RDB$FUNCTION_NAME = :function_name AND a.RDB$PACKAGE_NAME IS NULL
          ORDER BY a.RDB$ARGUMENT_POSITION
          INTO pos, field_type, field_scale, text_length, set_name, set_bytes
      DO BEGIN
        IF (field_type IN (14, 37, 40)) THEN
        BEGIN
          -- CHAR stays CHAR, so that the module refuses it by name.
          IF (text_length * COALESCE(set_bytes, 1) > 32765) THEN
          BEGIN
            text_length = 32765 / COALESCE(set_bytes, 1);
            narrowed = TRUE;
          END
          t = IIF(field_type = 14, 'CHAR(', 'VARCHAR(') || text_length || ')'
              || IIF(set_name IS NULL, '', ' CHARACTER SET ' || set_name);
        END
        ELSE
          t = CASE field_type
                WHEN 8 THEN IIF(field_scale = 0, 'INTEGER', 'NUMERIC(9, ' || (0 - field_scale) || ')')
                WHEN 7 THEN IIF(field_scale = 0, 'SMALLINT', 'NUMERIC(4, ' || (0 - field_scale) || ')')
                WHEN 16 THEN IIF(field_scale = 0, 'BIGINT', 'NUMERIC(18, ' || (0 - field_scale) || ')')
                WHEN 27 THEN 'DOUBLE PRECISION'
                WHEN 10 THEN 'FLOAT'
                WHEN 35 THEN 'TIMESTAMP'
                WHEN 12 THEN 'DATE'
                WHEN 13 THEN 'TIME'
                WHEN 261 THEN 'BLOB'
              END;
        IF (pos = ret) THEN
          result_type = t;
        ELSE
        BEGIN
          -- The next of the argument names, or a name by position when the
          -- UDF has more arguments than the entry point takes.
          k = k + 1;
          IF (POSITION(',' IN rest) > 1) THEN
          BEGIN
            arg_name = LEFT(rest, POSITION(',' IN rest) - 1);
            rest = SUBSTRING(rest FROM POSITION(',' IN rest) + 1);
          END
          ELSE
            arg_name = 'ARG_' || k;
          args = args || IIF(args = '', '', ', ') || arg_name || ' ' || t;
        END
      END
      EXECUTE STATEMENT 'ALTER FUNCTION ' || function_name || ' (' || args || ') RETURNS ' || result_type
                        || ' EXTERNAL NAME ''velmo_udr!' || entry || ''' ENGINE UDR';
      action = IIF(narrowed, 'narrowed', 'switched');
    END
    done = done || function_name || ' ' || action || ';';
  END
  ignored = RDB$SET_CONTEXT('USER_SESSION', 'VELMO_SWITCH', done);
END^
SET TERM ;^
COMMIT;

SET TERM ^;
EXECUTE BLOCK RETURNS (FUNCTION_NAME VARCHAR(31), ACTION VARCHAR(12)) AS
  DECLARE done VARCHAR(2000);
  DECLARE item VARCHAR(50);
  DECLARE ignored INTEGER;
BEGIN
  done = RDB$GET_CONTEXT('USER_SESSION', 'VELMO_SWITCH');
  ignored = RDB$SET_CONTEXT('USER_SESSION', 'VELMO_SWITCH', NULL);
  WHILE (POSITION(';' IN done) > 0) DO
  BEGIN
    item = LEFT(done, POSITION(';' IN done) - 1);
    done = SUBSTRING(done FROM POSITION(';' IN done) + 1);
    function_name = LEFT(item, POSITION(' ' IN item) - 1);
    action = SUBSTRING(item FROM POSITION(' ' IN item) + 1);
    SUSPEND;
  END
END^
SET TERM ;^
COMMIT;
