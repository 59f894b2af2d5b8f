-- The declarations script binds one SQL function to each of the library's
-- 26 entry points, all in one module: the UDF edition names the module
-- libvelmo and the entry point, the UDR edition names 'velmo_udr!<entry
-- point>' in the UDR engine. The module and the types differ between the two
-- editions (declarations.expected, declarations.udr.expected); the entry
-- points and SQL names are the same. Only the user's functions are listed
-- (Firebird 4 keeps functions of its own, such as DATABASE_VERSION, in
-- RDB$FUNCTIONS).
SET LIST ON;

SELECT COUNT(*) AS declared_functions,
       COUNT(DISTINCT entry_point) AS distinct_entry_points,
       COUNT(DISTINCT module || ' ' || engine) AS modules,
       MIN(module) AS module,
       MIN(engine) AS engine
FROM (SELECT TRIM(COALESCE(RDB$MODULE_NAME,
                           LEFT(RDB$ENTRYPOINT, POSITION('!' IN RDB$ENTRYPOINT) - 1))) AS module,
             TRIM(SUBSTRING(RDB$ENTRYPOINT FROM POSITION('!' IN RDB$ENTRYPOINT) + 1)) AS entry_point,
             COALESCE(TRIM(RDB$ENGINE_NAME), 'legacy UDF') AS engine
      FROM RDB$FUNCTIONS WHERE (RDB$MODULE_NAME IS NOT NULL OR RDB$ENGINE_NAME IS NOT NULL) AND RDB$SYSTEM_FLAG = 0);

SET LIST OFF;
SELECT CAST(TRIM(SUBSTRING(RDB$ENTRYPOINT FROM POSITION('!' IN RDB$ENTRYPOINT) + 1)) AS VARCHAR(16))
         AS entry_point,
       CAST(TRIM(RDB$FUNCTION_NAME) AS VARCHAR(20)) AS sql_name
FROM RDB$FUNCTIONS WHERE (RDB$MODULE_NAME IS NOT NULL OR RDB$ENGINE_NAME IS NOT NULL) AND RDB$SYSTEM_FLAG = 0
ORDER BY 1;

-- Each declaration's types as the server keeps them, with the character set
-- of every text (its name; the database's default, NONE here, where the
-- declaration names none). A UDF keeps them in RDB$FUNCTION_ARGUMENTS itself,
-- with its passing mechanism; a UDR function in each argument's domain.
-- Listed one value a line: isql's column layout for a text this wide differs
-- between its versions.
SET LIST ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (SQL_NAME VARCHAR(20), TYPES VARCHAR(100)) AS
  DECLARE ret SMALLINT;
  DECLARE legacy BOOLEAN;
  DECLARE pos SMALLINT;
  DECLARE mechanism SMALLINT;
  DECLARE t VARCHAR(40);
  DECLARE args VARCHAR(100);
BEGIN
  FOR SELECT TRIM(RDB$FUNCTION_NAME), RDB$RETURN_ARGUMENT, RDB$ENGINE_NAME IS NULL FROM RDB$FUNCTIONS
      WHERE (RDB$MODULE_NAME IS NOT NULL OR RDB$ENGINE_NAME IS NOT NULL) AND RDB$SYSTEM_FLAG = 0 ORDER BY 1
      INTO sql_name, ret, legacy
  DO BEGIN
    args = '';
    types = '';
    FOR SELECT a.RDB$ARGUMENT_POSITION, a.RDB$MECHANISM,
               CASE COALESCE(f.RDB$FIELD_TYPE, a.RDB$FIELD_TYPE)
                 WHEN 40 THEN 'CSTRING(' || a.RDB$CHARACTER_LENGTH || ') ' || TRIM(c.RDB$CHARACTER_SET_NAME)
                 WHEN 37 THEN 'VARCHAR(' || f.RDB$CHARACTER_LENGTH || ') ' || TRIM(c.RDB$CHARACTER_SET_NAME)
                 WHEN 8 THEN 'INTEGER'
                 WHEN 27 THEN 'DOUBLE PRECISION'
                 WHEN 35 THEN 'TIMESTAMP'
                 WHEN 261 THEN 'BLOB'
                 ELSE 'type ' || COALESCE(f.RDB$FIELD_TYPE, a.RDB$FIELD_TYPE)
               END
        FROM RDB$FUNCTION_ARGUMENTS a
        LEFT JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE
        LEFT JOIN RDB$CHARACTER_SETS c
          ON c.RDB$CHARACTER_SET_ID = COALESCE(f.RDB$CHARACTER_SET_ID, a.RDB$CHARACTER_SET_ID)
        WHERE a.RDB$FUNCTION_NAME = :sql_name
        ORDER BY a.RDB$ARGUMENT_POSITION
        INTO pos, mechanism, t
    DO BEGIN
      t = TRIM(t);
      IF (pos = ret) THEN
      BEGIN
        types = ' RETURNS ' || t;
        IF (legacy AND mechanism = 0) THEN types = types || ' BY VALUE';
        IF (legacy AND mechanism = -1) THEN types = types || ' FREE_IT';
      END
      ELSE
      BEGIN
        IF (args <> '') THEN args = args || ', ';
        args = args || t;
        IF (legacy AND mechanism = 5) THEN args = args || ' NULL';
      END
    END
    types = args || types;
    SUSPEND;
  END
END^
SET TERM ;^
