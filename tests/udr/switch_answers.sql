-- What the switched functions answer at their raised sizes, and every
-- function once more with the same arguments in both editions.
SET LIST ON;
SELECT IN_NUMBER_LIST(LPAD('', 7998, '1,') || '99', 99) AS in_number_list_8000,
       FLAG_BIT(6, 2) AS flag_bit, FLAGS_OR(1, 2) AS flags_or, BIT_FIELD(240, 7, 4) AS bit_field,
       ATTR_KIND('KCID') AS attr_kind, TRUNC_INT(-2.5) AS trunc_int, ROUND_INT(2.5) AS round_int,
       TRUNC_FLOAT(-2.5) AS trunc_float, FRAC_MULT(0.125) AS frac_mult,
       DAY_NUMBER(TIMESTAMP '2000-01-01 12:00:00') AS day_number,
       TIME_SECONDS(TIMESTAMP '2000-01-01 12:00:00') AS time_seconds,
       WEEKDAY_ISO(DATE '2024-05-31') AS weekday_iso,
       MONTHS_BETWEEN(DATE '2023-12-31', DATE '2024-01-01') AS months_between,
       STR_LENGTH('Привет') AS str_length, SUB_STR('Привет', 2, 3) AS sub_str,
       STRIP_PREFIX('Привет', 'При') AS strip_prefix, TO_UPPER('Привет') AS to_upper,
       TO_LOWER('ПРИВЕТ') AS to_lower, KOI8_TO_WIN1251(X'F0D2C9D7C5D4') AS koi8_to_win1251,
       WIN1251_TO_KOI8(X'CFF0E8E2E5F2') AS win1251_to_koi8, LIST_ITEM('a, "b,c"', 1) AS list_item,
       IN_LIST('b', 'a,b') AS in_list, BLOB_PARAM('b', CAST('a=1' || ASCII_CHAR(10) || 'b=2' AS BLOB)) AS blob_param,
       KEY_SERIES('z0121234') AS key_series, FIXED_PASSWORD('abcd') AS fixed_password,
       LOG_ERROR(LPAD(_WIN1251 '', 2000, _WIN1251 'x')) AS log_error_2000
FROM RDB$DATABASE;
