-- Objects that use the library's functions: a view, a procedure, a trigger
-- and a computed column. They are created with the declarations in place, and
-- created again from this same file once the functions are redeclared.
CREATE VIEW CLIENT_NAMES AS
  SELECT ID, STR_LENGTH(NAME) AS NAME_LENGTH, TO_UPPER(NAME) AS NAME_UPPER,
         LIST_ITEM(TARIFFS, 0) AS FIRST_TARIFF
  FROM CLIENTS;
ALTER TABLE CLIENTS ADD SHORT_NAME COMPUTED BY (SUB_STR(NAME, 1, 3));
SET TERM ^;
CREATE PROCEDURE KEY_INFO (KEY_CODE VARCHAR(20)) RETURNS (SERIES INTEGER) AS
BEGIN
  SERIES = KEY_SERIES(KEY_CODE);
  SUSPEND;
END^
-- The KOI8-U copy of a new client's name: the name is cast to Windows-1251
-- first, as the converter takes raw Windows-1251 bytes.
CREATE TRIGGER CLIENTS_KOI FOR CLIENTS BEFORE INSERT AS
BEGIN
  NEW.NAME_KOI = WIN1251_TO_KOI8(CAST(NEW.NAME AS VARCHAR(40) CHARACTER SET WIN1251));
END^
SET TERM ;^
COMMIT;
