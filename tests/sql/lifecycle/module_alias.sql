-- A DBA had pointed one function at the library by its file name; the
-- upgrade sets this version's module name in place.
ALTER EXTERNAL FUNCTION FLAG_BIT MODULE_NAME 'libvelmo.so';
COMMIT;
