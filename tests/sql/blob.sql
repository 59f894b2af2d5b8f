-- BLOB_PARAM on real BLOBs: stored, cast from text, built by concatenation
-- in PSQL (256-byte segments) and several megabytes long.
SET LIST ON;

CREATE TABLE settings (id INTEGER NOT NULL PRIMARY KEY, b BLOB SUB_TYPE TEXT);
COMMIT;

INSERT INTO settings VALUES (1, 'a=1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b=2' || ASCII_CHAR(13) || ASCII_CHAR(10));
INSERT INTO settings VALUES (2, 'a=1' || ASCII_CHAR(10) || 'A=2');
INSERT INTO settings VALUES (3, 'a = 1' || ASCII_CHAR(10) || 'c=' || ASCII_CHAR(10) || 'd==b' || ASCII_CHAR(10) || '=x');
INSERT INTO settings VALUES (4, 'a=1' || ASCII_CHAR(10) || ASCII_CHAR(13) || 'b=2' || ASCII_CHAR(13) || 'c=3');
INSERT INTO settings VALUES (5, '');
INSERT INTO settings VALUES (6, NULL);
COMMIT;

-- CR LF lines; names compare without case; the first matching line wins.
SELECT BLOB_PARAM('b', b) AS crlf_b, BLOB_PARAM('B', b) AS crlf_upper_b,
       BLOB_PARAM('a', b) AS crlf_a, BLOB_PARAM('c', b) AS crlf_missing
FROM settings WHERE id = 1;
SELECT BLOB_PARAM('A', b) AS first_match_wins FROM settings WHERE id = 2;

-- Nothing is trimmed; an empty value is NULL; the value runs past a second "=".
SELECT BLOB_PARAM('a', b) AS name_with_blank_missing, '[' || BLOB_PARAM('a ', b) || ']' AS name_with_blank,
       BLOB_PARAM('c', b) AS empty_value, BLOB_PARAM('d', b) AS second_equals,
       BLOB_PARAM('', b) AS empty_name, BLOB_PARAM('=x', b) AS name_with_equals
FROM settings WHERE id = 3;

-- LF CR is two breaks, a lone CR is one.
SELECT BLOB_PARAM('b', b) AS after_lf_cr, BLOB_PARAM('c', b) AS after_lone_cr FROM settings WHERE id = 4;

-- NULL results: an empty BLOB, a NULL BLOB, a NULL name.
SELECT BLOB_PARAM('a', b) AS empty_blob FROM settings WHERE id = 5;
SELECT BLOB_PARAM('a', b) AS null_blob FROM settings WHERE id = 6;
SELECT BLOB_PARAM(NULL, b) AS null_name FROM settings WHERE id = 1;

-- Latin-1 letters fold (0xC1 = 0xE1), 0xD7 and 0xF7 do not.
SELECT BLOB_PARAM(x'E1', CAST(x'C13D6F6B' AS BLOB)) AS fold_c1_e1,
       BLOB_PARAM(x'F7', CAST(x'D73D6F6B' AS BLOB)) AS fold_d7_f7
FROM RDB$DATABASE;

-- A NUL byte ends what its segment gives, the LF behind it included; each
-- CAST operand stays a segment of its own, and the next one is joined right
-- at the cut: the text is a=1b=2.
SELECT BLOB_PARAM('b', CAST(x'613D3100787A0A' AS BLOB) || CAST('b=2' AS BLOB)) AS b_is_no_line,
       BLOB_PARAM('a', CAST(x'613D3100787A0A' AS BLOB) || CAST('b=2' AS BLOB)) AS a_joined_at_cut
FROM RDB$DATABASE;

-- The longest value the declaration carries, and one byte more.
SELECT CHAR_LENGTH(BLOB_PARAM('v', CAST('v=' || LPAD('', 1024, 'z') AS BLOB))) AS longest_value FROM RDB$DATABASE;
SET BAIL OFF;
SELECT BLOB_PARAM('v', CAST('v=' || LPAD('', 1025, 'z') AS BLOB)) AS too_long FROM RDB$DATABASE;
SET BAIL ON;

-- Concatenation in PSQL writes segments of 256 bytes. Every line is 257
-- bytes with its CR LF, so segment boundaries fall inside names, values and
-- CR LF pairs (tests/blob/segments_client checks this shape of the same
-- BLOB). Every one of the 400 lines must be found.
SET TERM ^;
EXECUTE BLOCK RETURNS (blob_bytes INTEGER, lines_found INTEGER, last_line VARCHAR(20)) AS
  DECLARE b BLOB SUB_TYPE TEXT;
  DECLARE i INTEGER = 0;
BEGIN
  b = '';
  WHILE (i < 400) DO BEGIN
    b = b || 'key' || LPAD(i, 3, '0') || '=' || RPAD('value' || i || '.', 248, 'p')
          || ASCII_CHAR(13) || ASCII_CHAR(10);
    i = i + 1;
  END
  INSERT INTO settings VALUES (7, :b);
  blob_bytes = OCTET_LENGTH(b);
  lines_found = 0;
  i = 0;
  WHILE (i < 400) DO BEGIN
    IF (BLOB_PARAM('KEY' || LPAD(i, 3, '0'), b) = RPAD('value' || i || '.', 248, 'p')) THEN
      lines_found = lines_found + 1;
    i = i + 1;
  END
  last_line = LEFT(BLOB_PARAM('key399', b), 20);
  SUSPEND;
END^
SET TERM ;^

-- A BLOB of almost 4 MB: 1000 lines and an 8000-byte line, doubled 7 times, then two
-- lines more. The first copy of a repeated name wins; the last line is found
-- after all of it.
SET TERM ^;
EXECUTE BLOCK RETURNS (blob_bytes INTEGER, repeated_name VARCHAR(20), last_value VARCHAR(20),
                       missing VARCHAR(20)) AS
  DECLARE b BLOB SUB_TYPE TEXT;
  DECLARE c VARCHAR(32000) = '';
  DECLARE i INTEGER = 0;
BEGIN
  WHILE (i < 1000) DO BEGIN
    c = c || 'name' || LPAD(i, 5, '0') || '=value' || LPAD(i, 5, '0') || ASCII_CHAR(13) || ASCII_CHAR(10);
    i = i + 1;
  END
  b = c || LPAD('', 8000, 'x') || ASCII_CHAR(10);
  i = 0;
  WHILE (i < 7) DO BEGIN
    b = b || b;
    i = i + 1;
  END
  b = b || 'name00500=changed' || ASCII_CHAR(10) || 'last=found';
  blob_bytes = OCTET_LENGTH(b);
  repeated_name = BLOB_PARAM('NAME00500', b);
  last_value = BLOB_PARAM('last', b);
  missing = BLOB_PARAM('absent', b);
  SUSPEND;
END^
SET TERM ;^

-- LIST() makes a stream BLOB, which the server hands out as fragments.
SELECT BLOB_PARAM('k2', LIST(s, ASCII_CHAR(10))) AS from_list
FROM (SELECT 'k1=one' AS s FROM RDB$DATABASE UNION ALL SELECT 'k2=two' FROM RDB$DATABASE);
