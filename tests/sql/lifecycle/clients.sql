-- A small billing table with data, in the database's default character set.
CREATE TABLE CLIENTS (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(40),
  TARIFFS VARCHAR(100),
  NAME_KOI VARCHAR(40) CHARACTER SET OCTETS
);
COMMIT;
INSERT INTO CLIENTS (ID, NAME, TARIFFS) VALUES (1, 'Привет', 'льготный, базовый');
INSERT INTO CLIENTS (ID, NAME, TARIFFS) VALUES (2, 'Smith', 'basic');
COMMIT;
