-- What the objects that use the functions answer. A new client goes through
-- the trigger and is rolled back, so the answers can be asked again.
SET LIST ON;
SET BAIL OFF;
SELECT * FROM CLIENT_NAMES ORDER BY ID;
SELECT ID, SHORT_NAME FROM CLIENTS ORDER BY ID;
SELECT SERIES FROM KEY_INFO('ж0000000');
INSERT INTO CLIENTS (ID, NAME) VALUES (3, 'Ёлка');
SELECT ID, NAME_KOI FROM CLIENTS WHERE ID = 3;
ROLLBACK;
