-- Date functions answered by the engine. Each function is called with a DATE
-- (cast by the server to a TIMESTAMP at midnight) and with a TIMESTAMP.
SET LIST ON;

-- The day number: the same for a DATE and for any time of that day.
SELECT DAY_NUMBER(DATE '2000-01-01') AS day_2000_date,
       DAY_NUMBER(TIMESTAMP '2000-01-01 15:30:00') AS day_2000_1530,
       DAY_NUMBER(DATE '1858-11-17') AS day_1858_11_17,
       DAY_NUMBER(TIMESTAMP '0001-01-01 00:00:00') AS day_0001_01_01,
       DAY_NUMBER(TIMESTAMP '9999-12-31 23:59:59.9999') AS day_9999_12_31,
       DAY_NUMBER(DATE '1858-11-16') AS day_1858_11_16
FROM RDB$DATABASE;

-- Seconds since midnight, halves to even; a DATE is midnight.
SELECT TIME_SECONDS(DATE '2024-05-31') AS secs_date,
       TIME_SECONDS(TIMESTAMP '2024-05-31 00:00:00.0000') AS secs_0,
       TIME_SECONDS(TIMESTAMP '2024-05-31 00:00:00.5000') AS secs_0_5,
       TIME_SECONDS(TIMESTAMP '2024-05-31 00:00:01.5000') AS secs_1_5,
       TIME_SECONDS(TIMESTAMP '2024-05-31 00:00:02.5000') AS secs_2_5,
       TIME_SECONDS(TIMESTAMP '2024-05-31 12:00:00.4999') AS secs_noon_4999,
       TIME_SECONDS(TIMESTAMP '2024-05-31 12:00:00.5001') AS secs_noon_5001,
       TIME_SECONDS(TIMESTAMP '2024-05-31 23:59:58.5000') AS secs_235958_5,
       TIME_SECONDS(TIMESTAMP '2024-05-31 23:59:59.5000') AS secs_235959_5,
       TIME_SECONDS(TIMESTAMP '2024-05-31 23:59:59.9999') AS secs_235959_9999
FROM RDB$DATABASE;

-- Weekdays, 1 = Monday .. 7 = Sunday; the time of day never moves them.
SELECT WEEKDAY_ISO(DATE '1858-11-17') AS wd_1858_11_17_wed,
       WEEKDAY_ISO(DATE '1899-12-30') AS wd_1899_12_30_sat,
       WEEKDAY_ISO(DATE '1899-12-31') AS wd_1899_12_31_sun,
       WEEKDAY_ISO(DATE '2000-01-01') AS wd_2000_01_01_sat,
       WEEKDAY_ISO(DATE '0001-01-01') AS wd_0001_01_01_mon,
       WEEKDAY_ISO(DATE '9999-12-31') AS wd_9999_12_31_fri,
       WEEKDAY_ISO(TIMESTAMP '1899-12-31 23:59:59.9999') AS wd_1899_12_31_late,
       WEEKDAY_ISO(TIMESTAMP '0001-01-01 23:59:59.9999') AS wd_0001_01_01_late,
       WEEKDAY_ISO(TIMESTAMP '9999-12-31 23:59:59.9999') AS wd_9999_12_31_late
FROM RDB$DATABASE;

-- Months from the first date to the second: month boundaries, not elapsed time.
SELECT MONTHS_BETWEEN(DATE '2024-01-31', DATE '2024-02-01') AS m_jan31_feb1,
       MONTHS_BETWEEN(TIMESTAMP '2024-01-31 23:59:59', TIMESTAMP '2024-02-01 00:00:00') AS m_ts_jan31_feb1,
       MONTHS_BETWEEN(DATE '2024-01-01', DATE '2024-01-31') AS m_jan1_jan31,
       MONTHS_BETWEEN(DATE '2024-03-15', DATE '2023-12-01') AS m_mar15_dec1_back,
       MONTHS_BETWEEN(DATE '1999-12-31', TIMESTAMP '2000-01-01 12:00:00') AS m_1999_2000,
       MONTHS_BETWEEN(DATE '2000-02-29', DATE '2001-02-28') AS m_leap_year,
       MONTHS_BETWEEN(DATE '0001-01-01', DATE '9999-12-31') AS m_whole_range
FROM RDB$DATABASE;

-- From a table: a DATE column and a TIMESTAMP column of the same days.
CREATE TABLE payments (paid_on DATE, paid_at TIMESTAMP);
COMMIT;
INSERT INTO payments VALUES (DATE '2024-02-29', TIMESTAMP '2024-02-29 18:45:30.5000');
INSERT INTO payments VALUES (DATE '1900-03-01', TIMESTAMP '1900-03-01 00:00:00.5000');
SELECT paid_on, DAY_NUMBER(paid_on) AS day_from_date, DAY_NUMBER(paid_at) AS day_from_ts,
       WEEKDAY_ISO(paid_on) AS wd_from_date, WEEKDAY_ISO(paid_at) AS wd_from_ts,
       TIME_SECONDS(paid_on) AS secs_from_date, TIME_SECONDS(paid_at) AS secs_from_ts,
       MONTHS_BETWEEN(paid_on, DATE '2000-01-01') AS months_to_2000,
       MONTHS_BETWEEN(paid_at, paid_on) AS months_ts_to_date
FROM payments ORDER BY paid_on;

-- A NULL argument reaches the library as day 0 at midnight.
SELECT DAY_NUMBER(NULL) AS day_null, WEEKDAY_ISO(NULL) AS wd_null FROM RDB$DATABASE;
