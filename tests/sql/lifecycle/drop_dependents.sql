-- What a DBA drops (after keeping its definitions) so that the functions it
-- uses can be dropped and declared again.
DROP VIEW CLIENT_NAMES;
ALTER TABLE CLIENTS DROP SHORT_NAME;
DROP PROCEDURE KEY_INFO;
DROP TRIGGER CLIENTS_KOI;
COMMIT;
