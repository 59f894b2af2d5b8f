-- Key series, fixed password and the error log answered by the engine.
SET LIST ON;

SELECT KEY_SERIES('00000000') AS zeros, KEY_SERIES('99999999') AS nines,
       KEY_SERIES('11111111') AS ones, KEY_SERIES('abcdefgh') AS letters,
       KEY_SERIES('x0000000') AS first_byte_ignored, KEY_SERIES('00000000999') AS tail_ignored,
       KEY_SERIES('z0121234') AS all_bits, KEY_SERIES('0000000') AS seven_bytes,
       KEY_SERIES('') AS empty, KEY_SERIES(NULL) AS null_key
FROM RDB$DATABASE;

-- The password comes back for a text of 4 or more characters. The engine
-- hands the function its own copy of the argument: the caller's variable
-- keeps its value.
SELECT '[' || FIXED_PASSWORD('abc') || ']' AS three_chars, FIXED_PASSWORD('abcd') AS four_chars,
       FIXED_PASSWORD('ABCDEFGH') AS eight_chars, '[' || FIXED_PASSWORD('') || ']' AS empty,
       CHAR_LENGTH(FIXED_PASSWORD('a much longer text')) AS long_text_length
FROM RDB$DATABASE;

SET TERM ^;
EXECUTE BLOCK RETURNS (caller_text VARCHAR(20), password VARCHAR(20)) AS
BEGIN
  caller_text = 'secret-text';
  password = FIXED_PASSWORD(caller_text);
  SUSPEND;
END^
SET TERM ;^

-- Each call appends one line to dbErrors.log beside the client program; the
-- lines are shown after the script's output, in the order of the calls.
SET TERM ^;
EXECUTE BLOCK RETURNS (plain INTEGER, empty INTEGER, null_message INTEGER,
                       with_line_feed INTEGER, loop_results INTEGER) AS
DECLARE i INTEGER = 0;
BEGIN
  plain = LOG_ERROR('first message');
  empty = LOG_ERROR('');
  null_message = LOG_ERROR(NULL);
  with_line_feed = LOG_ERROR('line one' || ASCII_CHAR(10) || 'line two');
  loop_results = 0;
  WHILE (i < 3) DO
  BEGIN
    loop_results = loop_results + LOG_ERROR('from PSQL ' || i);
    i = i + 1;
  END
  SUSPEND;
END^
SET TERM ;^
