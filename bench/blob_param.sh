#!/usr/bin/env bash
# Time of BLOB_PARAM per megabyte of BLOB inside the embedded engine, against
# built-ins that go over the same BLOB in the same run: CHAR_LENGTH of the
# same text in a UTF8 column (it must read every byte; on a CHARACTER SET NONE
# BLOB it only reads the stored length) and POSITION of the last line.
# Usage: bash bench/blob_param.sh build/libvelmo.so [ROUNDS]
# The BLOB (about 3.8 MB, stored in a table) is built in PSQL; the name asked
# for is on its last line, so BLOB_PARAM reads and scans all of it. Each
# function runs ROUNDS times (default 20) in one EXECUTE BLOCK.
set -euo pipefail
lib=$(realpath "$1")
rounds=${2:-20}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$lib"
cat > "$work/run.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$work/bench.fdb' DEFAULT CHARACTER SET NONE;
INPUT '$top/sql/velmo.sql';
CREATE TABLE big (id INTEGER NOT NULL PRIMARY KEY, b BLOB SUB_TYPE TEXT,
                  u BLOB SUB_TYPE TEXT CHARACTER SET UTF8);
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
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
  WHILE (i < 7) DO BEGIN b = b || b; i = i + 1; END
  b = b || 'last=found';
  INSERT INTO big VALUES (1, :b, :b);
END^
COMMIT^
SET LIST ON^
EXECUTE BLOCK RETURNS (megabytes DOUBLE PRECISION, rounds INTEGER,
    char_length_ms_per_mb DOUBLE PRECISION, position_ms_per_mb DOUBLE PRECISION,
    blob_param_ms_per_mb DOUBLE PRECISION,
    ratio_to_char_length DOUBLE PRECISION, ratio_to_position DOUBLE PRECISION, check_value VARCHAR(10)) AS
  DECLARE b BLOB SUB_TYPE TEXT;
  DECLARE u BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE i INTEGER;
  DECLARE n BIGINT;
  DECLARE v VARCHAR(1024);
  DECLARE t0 TIMESTAMP;
  DECLARE t_len DOUBLE PRECISION;
  DECLARE t_pos DOUBLE PRECISION;
  DECLARE t_udf DOUBLE PRECISION;
BEGIN
  SELECT b, u FROM big WHERE id = 1 INTO :b, :u;
  megabytes = OCTET_LENGTH(b) / 1e6;
  rounds = $rounds;
  i = 0; t0 = CAST('NOW' AS TIMESTAMP);
  WHILE (i < rounds) DO BEGIN n = CHAR_LENGTH(u); i = i + 1; END
  t_len = DATEDIFF(MILLISECOND FROM t0 TO CAST('NOW' AS TIMESTAMP));
  i = 0; t0 = CAST('NOW' AS TIMESTAMP);
  WHILE (i < rounds) DO BEGIN n = POSITION('last=' IN b); i = i + 1; END
  t_pos = DATEDIFF(MILLISECOND FROM t0 TO CAST('NOW' AS TIMESTAMP));
  i = 0; t0 = CAST('NOW' AS TIMESTAMP);
  WHILE (i < rounds) DO BEGIN v = BLOB_PARAM('last', b); i = i + 1; END
  t_udf = DATEDIFF(MILLISECOND FROM t0 TO CAST('NOW' AS TIMESTAMP));
  char_length_ms_per_mb = t_len / rounds / megabytes;
  position_ms_per_mb = t_pos / rounds / megabytes;
  blob_param_ms_per_mb = t_udf / rounds / megabytes;
  ratio_to_char_length = IIF(t_len > 0, t_udf / t_len, NULL);
  ratio_to_position = IIF(t_pos > 0, t_udf / t_pos, NULL);
  check_value = v;
  SUSPEND;
END^
SET TERM ;^
SQL
cd "$work" && "${ISQL[@]}" -i "$work/run.sql"
