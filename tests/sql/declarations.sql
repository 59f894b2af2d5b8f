-- The declarations script binds one SQL function to each of the library's
-- 26 entry points, every one in module libvelmo.
SET LIST ON;

SELECT COUNT(*) AS declared_functions,
       COUNT(DISTINCT TRIM(RDB$ENTRYPOINT)) AS distinct_entry_points,
       SUM(IIF(TRIM(RDB$MODULE_NAME) = 'libvelmo', 1, 0)) AS in_libvelmo
FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME IS NOT NULL;

SET LIST OFF;
SELECT CAST(TRIM(RDB$ENTRYPOINT) AS VARCHAR(16)) AS entry_point,
       CAST(TRIM(RDB$FUNCTION_NAME) AS VARCHAR(20)) AS sql_name
FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME IS NOT NULL
ORDER BY 1;

-- Each declaration's types as the server keeps them, with the character set
-- of every text (its name; the database's default, NONE here, where the
-- declaration names none).
SET TERM ^;
EXECUTE BLOCK RETURNS (SQL_NAME VARCHAR(20), TYPES VARCHAR(100)) AS
  DECLARE ret SMALLINT;
  DECLARE pos SMALLINT;
  DECLARE mechanism SMALLINT;
  DECLARE t VARCHAR(40);
  DECLARE args VARCHAR(100);
BEGIN
  FOR SELECT TRIM(RDB$FUNCTION_NAME), RDB$RETURN_ARGUMENT FROM RDB$FUNCTIONS
      WHERE RDB$MODULE_NAME IS NOT NULL ORDER BY 1
      INTO sql_name, ret
  DO BEGIN
    args = '';
    types = '';
    FOR SELECT a.RDB$ARGUMENT_POSITION, a.RDB$MECHANISM,
               CASE a.RDB$FIELD_TYPE
                 WHEN 40 THEN 'CSTRING(' || a.RDB$CHARACTER_LENGTH || ') ' || TRIM(c.RDB$CHARACTER_SET_NAME)
                 WHEN 8 THEN 'INTEGER'
                 WHEN 27 THEN 'DOUBLE PRECISION'
                 WHEN 35 THEN 'TIMESTAMP'
                 WHEN 261 THEN 'BLOB'
                 ELSE 'type ' || a.RDB$FIELD_TYPE
               END
        FROM RDB$FUNCTION_ARGUMENTS a
        LEFT JOIN RDB$CHARACTER_SETS c ON c.RDB$CHARACTER_SET_ID = a.RDB$CHARACTER_SET_ID
        WHERE a.RDB$FUNCTION_NAME = :sql_name
        ORDER BY a.RDB$ARGUMENT_POSITION
        INTO pos, mechanism, t
    DO BEGIN
      t = TRIM(t);
      IF (pos = ret) THEN
      BEGIN
        types = ' RETURNS ' || t;
        IF (mechanism = 0) THEN types = types || ' BY VALUE';
        IF (mechanism = -1) THEN types = types || ' FREE_IT';
      END
      ELSE
      BEGIN
        IF (args <> '') THEN args = args || ', ';
        args = args || t;
        IF (mechanism = 5) THEN args = args || ' NULL';
      END
    END
    types = args || types;
    SUSPEND;
  END
END^
SET TERM ;^
