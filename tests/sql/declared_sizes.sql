-- The declared sizes of sql/velmo.sql: each kind of argument takes a text of
-- its full declared length, and one byte more is refused by the server
-- ("string right truncation"), not cut. Lists: 4096 bytes; texts and
-- messages: 1024; keys, keywords and names: 255.
SET LIST ON;

-- A 4096-byte list whose last item is 'xy' (2047 times 'a,', then 'xy').
SELECT IN_LIST('xy', LPAD('', 4094, 'a,') || 'xy') AS in_list_4096,
       LIST_ITEM(LPAD('', 4094, 'a,') || 'xy', 2047) AS list_item_4096,
       CHAR_LENGTH(LIST_ITEM('"' || LPAD('', 4094, 'b') || '"', 0)) AS longest_item,
       IN_NUMBER_LIST(LPAD('', 4094, '1,') || '99', 99) AS in_number_list_4096,
       STR_LENGTH(LPAD('', 1024, 't')) AS text_1024,
       KEY_SERIES(LPAD('', 255, '0')) AS key_255
FROM RDB$DATABASE;

-- The text and key arguments are WIN1251, so a NONE text is converted on its
-- way in; Firebird 3 then reports the length it cut the text to ("actual
-- 1024"), not the length it had, and Firebird 4 the length it had ("actual
-- 1025": declared_sizes.fb4.expected).
SET BAIL OFF;
SELECT IN_LIST('xy', LPAD('', 4095, 'a,') || 'xy') AS in_list_4097 FROM RDB$DATABASE;
SELECT LIST_ITEM(LPAD('', 4095, 'a,') || 'xy', 0) AS list_item_4097 FROM RDB$DATABASE;
SELECT IN_NUMBER_LIST(LPAD('', 4095, '1,') || '99', 99) AS in_number_list_4097 FROM RDB$DATABASE;
SELECT STR_LENGTH(LPAD('', 1025, 't')) AS text_1025 FROM RDB$DATABASE;
SELECT KEY_SERIES(LPAD('', 256, '0')) AS key_256 FROM RDB$DATABASE;
SET BAIL ON;
