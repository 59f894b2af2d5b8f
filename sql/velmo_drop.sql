/*
 * libvelmo: removes the library's functions from a database.
 *
 *     isql-fb -i velmo_drop.sql /path/to/database.fdb
 *
 * Drops every function declared from module libvelmo (velmo.sql, the UDF
 * edition) or velmo_udr (velmo_udr.sql and velmo_udf_to_udr.sql, the UDR
 * edition), all in one transaction. Firebird refuses to drop a function that
 * a view, procedure, trigger, check constraint, computed column or index
 * uses, so the script first lists every such object (velmo_dependents.sql,
 * beside this script); when there is any, it drops nothing and ends with an
 * error (exit status 1). Drop or change the listed objects and run it again.
 * After the last database, delete libvelmo.so (or libvelmo_udr.so).
 */

SET BAIL ON;

-- The whole list, not only the functions an upgrade kept in this session.
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE ignored INTEGER;
BEGIN
  ignored = RDB$SET_CONTEXT('USER_SESSION', 'VELMO_KEPT', NULL);
END^
SET TERM ;^

INPUT 'velmo_dependents.sql';

SET TERM ^;
EXECUTE BLOCK AS
  DECLARE stop BOOLEAN;
BEGIN
  IF (EXISTS(SELECT * FROM RDB$DEPENDENCIES d
             JOIN RDB$FUNCTIONS f
               ON f.RDB$FUNCTION_NAME = d.RDB$DEPENDED_ON_NAME AND f.RDB$PACKAGE_NAME IS NULL
             WHERE d.RDB$DEPENDED_ON_TYPE = 15
               AND (f.RDB$MODULE_NAME = 'libvelmo'
                    OR (f.RDB$ENGINE_NAME = 'UDR' AND f.RDB$ENTRYPOINT STARTING WITH 'velmo_udr!')))) THEN
    stop = CAST('libvelmo: the objects listed above use its functions; nothing was dropped.' AS BOOLEAN);
END^

EXECUTE BLOCK RETURNS (DROPPED VARCHAR(31)) AS
  DECLARE engine VARCHAR(31);
BEGIN
  FOR SELECT TRIM(RDB$FUNCTION_NAME), TRIM(RDB$ENGINE_NAME) FROM RDB$FUNCTIONS
      WHERE (RDB$MODULE_NAME = 'libvelmo'
             OR (RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'velmo_udr!'))
        AND RDB$PACKAGE_NAME IS NULL
      ORDER BY RDB$FUNCTION_NAME
      INTO dropped, engine
  DO BEGIN
    EXECUTE STATEMENT IIF(engine IS NULL, 'DROP EXTERNAL FUNCTION ', 'DROP FUNCTION ') || dropped;
    SUSPEND;
  END
END^
SET TERM ;^
COMMIT;
