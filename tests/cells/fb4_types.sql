-- Firebird 4's new types reaching arguments declared as in Firebird 3, run in
-- the Firebird 4 cells only (both editions, fb4_types.expected): a TIMESTAMP
-- WITH TIME ZONE (what CURRENT_TIMESTAMP is there) arrives in a TIMESTAMP
-- argument as the session's local time, and an INT128 (what NUMERIC(18) *
-- NUMERIC(18) is there) in an INTEGER argument as its value, or as the
-- engine's overflow error when it does not fit.
SET LIST ON;
SET TIME ZONE 'Europe/Moscow';

-- 23:30 in UTC is 02:30 the next day in Moscow (UTC+3): a Monday the 15th in
-- UTC, a Tuesday the 16th where the session is.
SELECT TIME_SECONDS(TIMESTAMP '2024-01-15 23:30:00 UTC') AS time_seconds_local,
       WEEKDAY_ISO(TIMESTAMP '2024-01-15 23:30:00 UTC') AS weekday_local,
       DAY_NUMBER(TIMESTAMP '2024-01-15 23:30:00 UTC') -
         DAY_NUMBER(TIMESTAMP '2024-01-15 00:00:00') AS days_after_the_15th,
       MONTHS_BETWEEN(TIMESTAMP '2024-01-31 22:00:00 UTC', TIMESTAMP '2024-03-01 00:00:00') AS months_local
FROM RDB$DATABASE;

-- CURRENT_TIMESTAMP and LOCALTIMESTAMP agree once they reach the library.
SELECT TIME_SECONDS(CURRENT_TIMESTAMP) = TIME_SECONDS(LOCALTIMESTAMP) AS current_is_local
FROM RDB$DATABASE;

SELECT FLAG_BIT(CAST(3 AS NUMERIC(18)) * CAST(5 AS NUMERIC(18)), 1) AS int128_fits,
       FLAGS_OR(CAST(65535 AS NUMERIC(18)) * CAST(32767 AS NUMERIC(18)), 0) AS int128_to_integer,
       ROUND_INT(CAST(5 AS NUMERIC(18)) * CAST(0.5 AS NUMERIC(18, 1))) AS int128_to_double
FROM RDB$DATABASE;

SET BAIL OFF;
SELECT FLAG_BIT(CAST(65536 AS NUMERIC(18)) * CAST(65536 AS NUMERIC(18)), 1) AS int128_too_big
FROM RDB$DATABASE;
