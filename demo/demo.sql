-- A short tour of libvelmo, run by scripts/demo.sh.
SET LIST ON;

-- Flag words: the weight of a set bit, merging two words, a bit field.
SELECT FLAG_BIT(5, 2) AS "FLAG_BIT(5, 2)",
       FLAGS_OR(5, 10) AS "FLAGS_OR(5, 10)",
       BIT_FIELD(90, 4, 1) AS "BIT_FIELD(90, 4, 1)",
       ATTR_KIND('USECASH') AS "ATTR_KIND('USECASH')",
       ATTR_KIND('KCID') AS "ATTR_KIND('KCID')"
FROM RDB$DATABASE;

-- Rounding: wraps to 32 bits, halves go to even, and the multiplier that
-- makes an amount whole.
SELECT TRUNC_INT(3000000000.5) AS "TRUNC_INT(3000000000.5)",
       ROUND_INT(2.5) AS "ROUND_INT(2.5)",
       TRUNC_FLOAT(-2.9) AS "TRUNC_FLOAT(-2.9)",
       FRAC_MULT(123.45) AS "FRAC_MULT(123.45)",
       FRAC_MULT(0.125) AS "FRAC_MULT(0.125)"
FROM RDB$DATABASE;

-- Dates: the day number, seconds of the day (halves to even), the weekday
-- (1 = Monday) and calendar months crossed; a DATE works as well as a TIMESTAMP.
SELECT DAY_NUMBER(DATE '2000-01-01') AS "DAY_NUMBER(DATE '2000-01-01')",
       TIME_SECONDS(TIMESTAMP '2024-05-31 12:34:56.5000') AS "TIME_SECONDS(12:34:56.5)",
       WEEKDAY_ISO(TIMESTAMP '2024-05-31 23:59:59') AS "WEEKDAY_ISO(2024-05-31)",
       MONTHS_BETWEEN(DATE '2024-01-31', DATE '2024-02-01') AS "MONTHS_BETWEEN(Jan 31, Feb 1)",
       MONTHS_BETWEEN(DATE '2024-03-15', DATE '2023-12-01') AS "MONTHS_BETWEEN(Mar 15, Dec 1)"
FROM RDB$DATABASE;
