/*
 * libvelmo: brings a database's declarations of the library's functions up
 * to this version, keeping every view, procedure, trigger and computed column
 * that uses them.
 *
 *     isql-fb -i velmo_upgrade.sql /path/to/database.fdb
 *
 * Run it after installing a new libvelmo.so, with velmo_dependents.sql beside
 * it. It compares each of the 26 functions with its declaration in this
 * version (the declarations of velmo.sql, listed again below) and says what
 * it did with each:
 *
 *   declared    the function was missing: declared now.
 *   unchanged   the declaration is this version's already.
 *   updated     only the entry point or module differed: changed in place
 *               (ALTER EXTERNAL FUNCTION).
 *   redeclared  its argument or result types differ and nothing uses it:
 *               dropped and declared again.
 *   kept        its types differ but objects use it, and Firebird refuses to
 *               drop a function that is used. It keeps its earlier types
 *               (entry point and module are set in place), so the objects go
 *               on working and answer as before. The objects are listed
 *               after the table.
 *   skipped     a function of that name exists but is not a legacy external
 *               function (e.g. a PSQL or UDR function): left alone.
 *
 * The changes are made in one transaction. When a function was kept, the
 * script ends with an error (exit status 1) after committing the rest: the
 * database works, but not wholly on this version's declarations. To finish,
 * keep the listed objects' definitions (isql-fb -x writes every definition of
 * the database), drop them, run this script again and create them again.
 */

SET BAIL ON;
SET LIST OFF;
SET TERM ^;
EXECUTE BLOCK RETURNS (FUNCTION_NAME VARCHAR(31), ACTION VARCHAR(12)) AS
  DECLARE entry VARCHAR(31);
  DECLARE types VARCHAR(200);
  DECLARE probe VARCHAR(31);
  DECLARE kept VARCHAR(500) = ',';
  DECLARE ignored INTEGER;
BEGIN
  -- This version's declarations: name, entry point, then the types as
  -- velmo.sql writes them (every one in module libvelmo).
  FOR
    SELECT 'FLAG_BIT', 'BIN_AND',
           'INTEGER, INTEGER RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'FLAGS_OR', 'BIN_OR',
           'INTEGER, INTEGER RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'BIT_FIELD', 'GetBits',
           'INTEGER, INTEGER, INTEGER RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'ATTR_KIND', 'BIN_BIT',
           'CSTRING(255) RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TRUNC_INT', 'Trunc',
           'DOUBLE PRECISION RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'ROUND_INT', 'Round',
           'DOUBLE PRECISION RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TRUNC_FLOAT', 'Trunc_flt',
           'DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'FRAC_MULT', 'GetFracMult',
           'DOUBLE PRECISION RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'DAY_NUMBER', 'GetDate',
           'TIMESTAMP RETURNS DOUBLE PRECISION BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TIME_SECONDS', 'GetTime',
           'TIMESTAMP RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'WEEKDAY_ISO', 'DayOfWeek',
           'TIMESTAMP RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'MONTHS_BETWEEN', 'GetNumMonths',
           'TIMESTAMP, TIMESTAMP RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'STR_LENGTH', 'StrLength',
           'CSTRING(1024) CHARACTER SET WIN1251 RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'SUB_STR', 'SubStr',
           'CSTRING(1024) CHARACTER SET WIN1251, INTEGER, INTEGER RETURNS CSTRING(1024) CHARACTER SET WIN1251 FREE_IT'
    FROM RDB$DATABASE UNION ALL
    SELECT 'STRIP_PREFIX', 'GetPostfix',
           'CSTRING(1024) CHARACTER SET WIN1251, CSTRING(1024) CHARACTER SET WIN1251 RETURNS CSTRING(1024) CHARACTER SET WIN1251 FREE_IT'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TO_UPPER', 'UpperCase',
           'CSTRING(1024) CHARACTER SET WIN1251 RETURNS CSTRING(1024) CHARACTER SET WIN1251'
    FROM RDB$DATABASE UNION ALL
    SELECT 'TO_LOWER', 'LowerCase',
           'CSTRING(1024) CHARACTER SET WIN1251 RETURNS CSTRING(1024) CHARACTER SET WIN1251'
    FROM RDB$DATABASE UNION ALL
    SELECT 'KOI8_TO_WIN1251', 'Koi8ToWin1251',
           'CSTRING(1024) CHARACTER SET OCTETS RETURNS CSTRING(1024) CHARACTER SET OCTETS'
    FROM RDB$DATABASE UNION ALL
    SELECT 'WIN1251_TO_KOI8', 'Win1251ToKoi8',
           'CSTRING(1024) CHARACTER SET OCTETS RETURNS CSTRING(1024) CHARACTER SET OCTETS'
    FROM RDB$DATABASE UNION ALL
    SELECT 'LIST_ITEM', 'GetCommaText',
           'CSTRING(4096) NULL, INTEGER NULL RETURNS CSTRING(4096) FREE_IT'
    FROM RDB$DATABASE UNION ALL
    SELECT 'IN_LIST', 'IsInclude',
           'CSTRING(255) NULL, CSTRING(4096) NULL RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'IN_NUMBER_LIST', 'IsKeyGenInStr',
           'CSTRING(4096) NULL, INTEGER NULL RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'BLOB_PARAM', 'GetBlobField',
           'CSTRING(255), BLOB RETURNS CSTRING(1024) FREE_IT'
    FROM RDB$DATABASE UNION ALL
    SELECT 'KEY_SERIES', 'GetKeyGen',
           'CSTRING(255) CHARACTER SET WIN1251 RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE UNION ALL
    SELECT 'FIXED_PASSWORD', 'YieldPassword',
           'CSTRING(255) CHARACTER SET WIN1251 RETURNS CSTRING(255) CHARACTER SET WIN1251'
    FROM RDB$DATABASE UNION ALL
    SELECT 'LOG_ERROR', 'ProtError',
           'CSTRING(1024) CHARACTER SET WIN1251 RETURNS INTEGER BY VALUE'
    FROM RDB$DATABASE
    INTO function_name, entry, types
  DO BEGIN
    function_name = TRIM(function_name);
    entry = TRIM(entry);
    types = TRIM(types);
    IF (NOT EXISTS(SELECT * FROM RDB$FUNCTIONS
                   WHERE RDB$FUNCTION_NAME = :function_name AND RDB$PACKAGE_NAME IS NULL)) THEN
    BEGIN
      EXECUTE STATEMENT 'DECLARE EXTERNAL FUNCTION ' || function_name || ' ' || types
                        || ' ENTRY_POINT ''' || entry || ''' MODULE_NAME ''libvelmo''';
      action = 'declared';
    END
    ELSE IF (NOT EXISTS(SELECT * FROM RDB$FUNCTIONS
                        WHERE RDB$FUNCTION_NAME = :function_name AND RDB$PACKAGE_NAME IS NULL
                          AND RDB$LEGACY_FLAG = 1)) THEN
      action = 'skipped';
    ELSE
    BEGIN
      -- The new declaration under a probe name, so that the server writes
      -- its types into the system tables exactly as it would for the real one.
      probe = 'VELMO$NEW$' || function_name;
      EXECUTE STATEMENT 'DECLARE EXTERNAL FUNCTION ' || probe || ' ' || types
                        || ' ENTRY_POINT ''' || entry || ''' MODULE_NAME ''libvelmo''';
      IF (EXISTS(SELECT * FROM RDB$FUNCTIONS o, RDB$FUNCTIONS p
                 WHERE o.RDB$FUNCTION_NAME = :function_name AND o.RDB$PACKAGE_NAME IS NULL
                   AND p.RDB$FUNCTION_NAME = :probe
                   AND o.RDB$RETURN_ARGUMENT IS DISTINCT FROM p.RDB$RETURN_ARGUMENT)
          OR EXISTS(SELECT *
                    FROM (SELECT * FROM RDB$FUNCTION_ARGUMENTS
                          WHERE RDB$FUNCTION_NAME = :function_name AND RDB$PACKAGE_NAME IS NULL) o
                    FULL JOIN (SELECT * FROM RDB$FUNCTION_ARGUMENTS WHERE RDB$FUNCTION_NAME = :probe) p
                      ON p.RDB$ARGUMENT_POSITION = o.RDB$ARGUMENT_POSITION
                    WHERE o.RDB$ARGUMENT_POSITION IS NULL OR p.RDB$ARGUMENT_POSITION IS NULL
                       OR o.RDB$MECHANISM IS DISTINCT FROM p.RDB$MECHANISM
                       OR o.RDB$FIELD_TYPE IS DISTINCT FROM p.RDB$FIELD_TYPE
                       OR o.RDB$FIELD_SCALE IS DISTINCT FROM p.RDB$FIELD_SCALE
                       OR o.RDB$FIELD_LENGTH IS DISTINCT FROM p.RDB$FIELD_LENGTH
                       OR o.RDB$FIELD_SUB_TYPE IS DISTINCT FROM p.RDB$FIELD_SUB_TYPE
                       OR o.RDB$FIELD_PRECISION IS DISTINCT FROM p.RDB$FIELD_PRECISION
                       OR o.RDB$CHARACTER_SET_ID IS DISTINCT FROM p.RDB$CHARACTER_SET_ID
                       OR o.RDB$CHARACTER_LENGTH IS DISTINCT FROM p.RDB$CHARACTER_LENGTH
                       OR o.RDB$COLLATION_ID IS DISTINCT FROM p.RDB$COLLATION_ID)) THEN
      BEGIN
        IF (EXISTS(SELECT * FROM RDB$DEPENDENCIES
                   WHERE RDB$DEPENDED_ON_NAME = :function_name AND RDB$DEPENDED_ON_TYPE = 15)) THEN
        BEGIN
          EXECUTE STATEMENT 'ALTER EXTERNAL FUNCTION ' || function_name
                            || ' ENTRY_POINT ''' || entry || ''' MODULE_NAME ''libvelmo''';
          kept = kept || function_name || ',';
          action = 'kept';
        END
        ELSE
        BEGIN
          EXECUTE STATEMENT 'DROP EXTERNAL FUNCTION ' || function_name;
          EXECUTE STATEMENT 'DECLARE EXTERNAL FUNCTION ' || function_name || ' ' || types
                            || ' ENTRY_POINT ''' || entry || ''' MODULE_NAME ''libvelmo''';
          action = 'redeclared';
        END
      END
      ELSE IF (EXISTS(SELECT * FROM RDB$FUNCTIONS
                      WHERE RDB$FUNCTION_NAME = :function_name AND RDB$PACKAGE_NAME IS NULL
                        AND (TRIM(RDB$ENTRYPOINT) IS DISTINCT FROM :entry
                             OR TRIM(RDB$MODULE_NAME) IS DISTINCT FROM 'libvelmo'))) THEN
      BEGIN
        EXECUTE STATEMENT 'ALTER EXTERNAL FUNCTION ' || function_name
                          || ' ENTRY_POINT ''' || entry || ''' MODULE_NAME ''libvelmo''';
        action = 'updated';
      END
      ELSE
        action = 'unchanged';
      EXECUTE STATEMENT 'DROP EXTERNAL FUNCTION ' || probe;
    END
    SUSPEND;
  END
  -- The kept functions' names, for the listing and the check below.
  ignored = RDB$SET_CONTEXT('USER_SESSION', 'VELMO_KEPT', kept);
END^
SET TERM ;^
COMMIT;

-- What uses the kept functions (nothing is listed when none was kept).
INPUT 'velmo_dependents.sql';

SET TERM ^;
EXECUTE BLOCK AS
  DECLARE stop BOOLEAN;
  DECLARE ignored INTEGER;
BEGIN
  IF (RDB$GET_CONTEXT('USER_SESSION', 'VELMO_KEPT') <> ',') THEN
    stop = CAST('libvelmo: the functions listed above keep their earlier declarations; see the README.'
                AS BOOLEAN);
  ignored = RDB$SET_CONTEXT('USER_SESSION', 'VELMO_KEPT', NULL);
END^
SET TERM ;^
