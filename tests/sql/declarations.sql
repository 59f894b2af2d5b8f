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
