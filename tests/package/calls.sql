-- Calls through the packaged server, one of each kind of passing: numbers by
-- reference and by value, the server's date record, a new string (FREE_IT),
-- a string rewritten in place, a list, a BLOB read through the server's
-- callback, and LOG_ERROR, whose line the test then looks for in the log.
-- The same calls run through the UDR edition's declarations, with the same
-- answers (in_root.sh gives LOG_ERROR another message there).
SET LIST ON;
SELECT FLAG_BIT(5, 2) AS flag_bit,
       ROUND_INT(2.5) AS round_int,
       TRUNC_FLOAT(-2.9) AS trunc_float,
       WEEKDAY_ISO(DATE '2000-01-01') AS weekday_iso,
       MONTHS_BETWEEN(DATE '2024-01-31', DATE '2024-02-01') AS months_between,
       SUB_STR('abcdef', 2, 3) AS sub_str,
       TO_UPPER('Abc') AS to_upper,
       LIST_ITEM('a, b ,c', 1) AS list_item,
       IN_NUMBER_LIST('1,5-7,10', 6) AS in_number_list,
       BLOB_PARAM('rate', CAST('mode=cash' || ASCII_CHAR(10) || 'RATE=0.5' AS BLOB)) AS blob_param,
       KEY_SERIES('00000000') AS key_series,
       LOG_ERROR('velmo package test: first line') AS log_error
FROM RDB$DATABASE;
