/*
 * libvelmo: what in this database uses the library's functions.
 *
 *     isql-fb -i velmo_dependents.sql /path/to/database.fdb
 *
 * One row per function and object that uses it: a view (and its column), a
 * procedure, a function, a trigger, a check constraint, a computed column or
 * an expression index. Firebird refuses to drop a function while any of these
 * exist, and a declaration can change its types only by a drop, so these are
 * the objects to recreate around such a change. Nothing is changed.
 *
 * velmo_upgrade.sql and velmo_drop.sql run this query too; velmo_upgrade.sql
 * narrows it to the functions it could not redeclare by naming them in the
 * session's VELMO_KEPT context variable (",NAME,NAME,").
 */

SET LIST OFF;
SELECT DISTINCT
  CAST(TRIM(d.RDB$DEPENDED_ON_NAME) AS VARCHAR(31)) AS FUNCTION_NAME,
  CAST(CASE d.RDB$DEPENDENT_TYPE
         WHEN 1 THEN 'view ' || TRIM(d.RDB$DEPENDENT_NAME)
         WHEN 2 THEN COALESCE('check constraint ' || TRIM(rc.RDB$CONSTRAINT_NAME) || ' on table '
                              || TRIM(rc.RDB$RELATION_NAME),
                              'trigger ' || TRIM(d.RDB$DEPENDENT_NAME))
         -- A view's or a table's column computed from the function: the
         -- dependent is the column's own domain.
         WHEN 3 THEN COALESCE(TRIM(IIF(r.RDB$VIEW_BLR IS NULL, 'computed column', 'view column'))
                              || ' ' || TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME),
                              'domain ' || TRIM(d.RDB$DEPENDENT_NAME))
         WHEN 5 THEN 'procedure ' || TRIM(d.RDB$DEPENDENT_NAME)
         WHEN 6 THEN 'index ' || TRIM(d.RDB$DEPENDENT_NAME)
         WHEN 15 THEN 'function ' || TRIM(d.RDB$DEPENDENT_NAME)
         WHEN 18 THEN 'package ' || TRIM(d.RDB$DEPENDENT_NAME)
         WHEN 19 THEN 'package body ' || TRIM(d.RDB$DEPENDENT_NAME)
         ELSE TRIM(d.RDB$DEPENDENT_NAME) || ' (object type ' || d.RDB$DEPENDENT_TYPE || ')'
       END AS VARCHAR(100)) AS USED_BY
FROM RDB$DEPENDENCIES d
JOIN RDB$FUNCTIONS f
  ON f.RDB$FUNCTION_NAME = d.RDB$DEPENDED_ON_NAME AND f.RDB$PACKAGE_NAME IS NULL
LEFT JOIN RDB$CHECK_CONSTRAINTS cc
  ON d.RDB$DEPENDENT_TYPE = 2 AND cc.RDB$TRIGGER_NAME = d.RDB$DEPENDENT_NAME
LEFT JOIN RDB$RELATION_CONSTRAINTS rc ON rc.RDB$CONSTRAINT_NAME = cc.RDB$CONSTRAINT_NAME
LEFT JOIN RDB$RELATION_FIELDS rf
  ON d.RDB$DEPENDENT_TYPE = 3 AND rf.RDB$FIELD_SOURCE = d.RDB$DEPENDENT_NAME
LEFT JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME
WHERE d.RDB$DEPENDED_ON_TYPE = 15
  AND (f.RDB$MODULE_NAME = 'libvelmo'
       OR (f.RDB$ENGINE_NAME = 'UDR' AND f.RDB$ENTRYPOINT STARTING WITH 'velmo_udr!'))
  AND (RDB$GET_CONTEXT('USER_SESSION', 'VELMO_KEPT') IS NULL
       OR RDB$GET_CONTEXT('USER_SESSION', 'VELMO_KEPT') CONTAINING ',' || TRIM(d.RDB$DEPENDED_ON_NAME) || ',')
ORDER BY 1, 2;
