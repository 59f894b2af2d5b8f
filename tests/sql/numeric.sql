-- Bit and rounding functions answered by the engine.
SET LIST ON;

SELECT FLAG_BIT(5, 0) AS and_5_0, FLAG_BIT(5, 2) AS and_5_2, FLAG_BIT(5, 1) AS and_5_1,
       FLAG_BIT(-1, 31) AS and_m1_31, FLAG_BIT(1, 32) AS and_1_32, FLAG_BIT(6, 33) AS and_6_33,
       FLAG_BIT(-2147483648, -1) AS and_min_m1
FROM RDB$DATABASE;

SELECT FLAGS_OR(5, 10) AS or_5_10, FLAGS_OR(-2147483648, 1) AS or_min_1 FROM RDB$DATABASE;

SELECT BIT_FIELD(90, 4, 1) AS bits_90_4_1, BIT_FIELD(-7, 31, 0) AS bits_m7_31_0,
       BIT_FIELD(-1, 31, 1) AS bits_m1_31_1, BIT_FIELD(90, 1, 4) AS bits_90_1_4,
       BIT_FIELD(91, 32, 0) AS bits_91_32_0, BIT_FIELD(90, -1, 0) AS bits_90_m1_0
FROM RDB$DATABASE;

-- A CHAR literal keeps its trailing blank, so 'USECASH ' is not a keyword.
SELECT ATTR_KIND('USECASH') AS usecash, ATTR_KIND('PROVIDERID') AS providerid,
       ATTR_KIND('KCID') AS kcid, ATTR_KIND('usecash') AS lower_case,
       ATTR_KIND('USECASH ') AS trailing_blank, ATTR_KIND('') AS empty
FROM RDB$DATABASE;

SELECT TRUNC_INT(2.9) AS trunc_2_9, TRUNC_INT(-2.9) AS trunc_m2_9,
       TRUNC_INT(3000000000.5) AS trunc_3e9, TRUNC_INT(4294967297.9) AS trunc_2p32_1
FROM RDB$DATABASE;

SELECT ROUND_INT(0.5) AS round_0_5, ROUND_INT(1.5) AS round_1_5, ROUND_INT(2.5) AS round_2_5,
       ROUND_INT(-1.5) AS round_m1_5, ROUND_INT(2.5001) AS round_2_5001,
       ROUND_INT(2147483647.5) AS round_max_half
FROM RDB$DATABASE;

SELECT TRUNC_FLOAT(-2.9) AS tflt_m2_9, TRUNC_FLOAT(-3000000000.5) AS tflt_m3e9,
       TRUNC_FLOAT(1000000000000000.5) AS tflt_1e15
FROM RDB$DATABASE;

-- 0.35 and 0.29 stay just short of whole in the 80-bit product.
SELECT FRAC_MULT(0.07) AS fm_0_07, FRAC_MULT(123.45) AS fm_123_45, FRAC_MULT(0.125) AS fm_0_125,
       FRAC_MULT(0.0625) AS fm_0_0625, FRAC_MULT(0.29) AS fm_0_29, FRAC_MULT(0.35) AS fm_0_35,
       FRAC_MULT(-0.000014) AS fm_m14e_6, FRAC_MULT(0.000011) AS fm_11e_6
FROM RDB$DATABASE;

-- A NULL argument reaches the library as zero or an empty string.
SELECT FLAG_BIT(NULL, 0) AS and_null, ATTR_KIND(NULL) AS kind_null FROM RDB$DATABASE;

-- The x87 control word must be as the engine left it across PSQL statements:
-- with a leaked truncating mode, 2/3 in double would end in ...665.
SET TERM ^;
EXECUTE BLOCK RETURNS (two_thirds DOUBLE PRECISION) AS
  DECLARE i INTEGER;
BEGIN
  i = TRUNC_INT(2.9) + FRAC_MULT(0.35) + ROUND_INT(2.5) + TRUNC_FLOAT(0.5);
  two_thirds = CAST(2 AS DOUBLE PRECISION) / CAST(3 AS DOUBLE PRECISION);
  SUSPEND;
END^
SET TERM ;^
