#!/usr/bin/env bash
# Time of BLOB_PARAM per megabyte of BLOB inside the embedded engine, against
# built-ins that go over the same BLOB in the same run: POSITION of the last
# line (the engine's own search through a BLOB) and CHAR_LENGTH of the same
# text in a UTF8 column (it must read every byte; on a CHARACTER SET NONE
# BLOB it only reads the stored length).
# Usage: bash bench/blob_param.sh build/libvelmo.so [ROUNDS]
# Two BLOBs, 1 MiB and 16 MiB (plus a last line of 10 bytes), are built in
# PSQL and stored in a table; the name asked for is on their last line, so
# BLOB_PARAM reads and scans all of it. Each function reads 32 MiB per round
# (32 calls on the 1 MiB BLOB, 2 on the 16 MiB one), the functions take turns
# in each round, and each figure is the fastest of ROUNDS rounds (default 5).
# Time is the CPU time of the engine's thread (/proc/thread-self/schedstat
# through an external table), so waiting while other processes run is not
# counted; where that file cannot be read, the wall clock is used.
set -euo pipefail
lib=$(realpath "$1")
rounds=${2:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
source "$top/bench/engine_clock.sh"
firebird_env "$work" "$lib"
echo "ExternalFileAccess = Restrict /proc/thread-self" >> "$work/root/firebird.conf"

cat > "$work/setup.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$work/bench.fdb' DEFAULT CHARACTER SET NONE;
INPUT '$top/sql/velmo.sql';
CREATE TABLE big (id INTEGER NOT NULL PRIMARY KEY, b BLOB SUB_TYPE TEXT,
                  u BLOB SUB_TYPE TEXT CHARACTER SET UTF8);
CREATE TABLE cpu_clock EXTERNAL FILE '/proc/thread-self/schedstat' (c CHAR(1));
COMMIT;
SET TERM ^;
-- A 32 KiB block of name=value lines (CR LF) and filler, doubled to 1 MiB
-- and to 16 MiB; 'last=found' ends each BLOB.
EXECUTE BLOCK AS
  DECLARE b BLOB SUB_TYPE TEXT;
  DECLARE c VARCHAR(32765) = '';
  DECLARE i INTEGER = 0;
BEGIN
  WHILE (i < 1000) DO BEGIN
    c = c || 'name' || LPAD(i, 5, '0') || '=value' || LPAD(i, 5, '0') || ASCII_CHAR(13) || ASCII_CHAR(10);
    i = i + 1;
  END
  b = c || LPAD('', 32767 - CHAR_LENGTH(c), 'x') || ASCII_CHAR(10);
  i = 0;
  WHILE (i < 9) DO BEGIN
    b = b || b; i = i + 1;
    IF (i = 5) THEN INSERT INTO big VALUES (1, :b || 'last=found', :b || 'last=found');
  END
  INSERT INTO big VALUES (16, :b || 'last=found', :b || 'last=found');
END^
COMMIT^
SQL
(cd "$work" && "${ISQL[@]}" -i "$work/setup.sql")

engine_clock "$work" "$work/bench.fdb"

cat > "$work/run.sql" <<SQL
SET LIST ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (megabytes DOUBLE PRECISION, rounds INTEGER,
    position_ms_per_mb DOUBLE PRECISION, blob_param_ms_per_mb DOUBLE PRECISION,
    ratio_to_position DOUBLE PRECISION, char_length_ms_per_mb DOUBLE PRECISION,
    ratio_to_char_length DOUBLE PRECISION, check_value VARCHAR(10), check_position BIGINT) AS
  DECLARE id INTEGER;
  DECLARE b BLOB SUB_TYPE TEXT;
  DECLARE u BLOB SUB_TYPE TEXT CHARACTER SET UTF8;
  DECLARE r INTEGER; DECLARE i INTEGER; DECLARE k INTEGER;
  DECLARE n BIGINT;
  DECLARE v VARCHAR(1024);
  DECLARE t BIGINT; DECLARE t0 BIGINT; DECLARE clk VARCHAR(64);
  DECLARE t_len BIGINT; DECLARE t_pos BIGINT; DECLARE t_udf BIGINT;
BEGIN
  FOR SELECT id, b, u FROM big ORDER BY id INTO :id, :b, :u DO BEGIN
    megabytes = OCTET_LENGTH(b) / 1048576e0;
    rounds = $rounds;
    t_len = NULL; t_pos = NULL; t_udf = NULL;
    -- Each timed sample reads 32 MiB: 32 calls on the 1 MiB BLOB, 2 on the
    -- 16 MiB one, well above the clock's few-millisecond steps.
    k = IIF(id = 1, 32, 2);
    r = 0;
    WHILE (r < rounds) DO BEGIN
      $clock t0 = t; i = 0;
      WHILE (i < k) DO BEGIN n = POSITION('last=' IN b); i = i + 1; END
      $clock t_pos = MINVALUE(COALESCE(t_pos, t - t0), t - t0);
      check_position = n;
      $clock t0 = t; i = 0;
      WHILE (i < k) DO BEGIN v = BLOB_PARAM('last', b); i = i + 1; END
      $clock t_udf = MINVALUE(COALESCE(t_udf, t - t0), t - t0);
      check_value = v;
      $clock t0 = t; i = 0;
      WHILE (i < k) DO BEGIN n = CHAR_LENGTH(u); i = i + 1; END
      $clock t_len = MINVALUE(COALESCE(t_len, t - t0), t - t0);
      r = r + 1;
    END
    position_ms_per_mb = t_pos / 1e6 / k / megabytes;
    blob_param_ms_per_mb = t_udf / 1e6 / k / megabytes;
    char_length_ms_per_mb = t_len / 1e6 / k / megabytes;
    ratio_to_position = IIF(t_pos > 0, 1e0 * t_udf / t_pos, NULL);
    ratio_to_char_length = IIF(t_len > 0, 1e0 * t_udf / t_len, NULL);
    SUSPEND;
  END
END^
SET TERM ;^
SQL
echo "clock: $clock_kind; fastest of the rounds; target: ratio_to_position at most 0.5"
cd "$work" && timeout -k 5 1800 "$work/bin/isql-fb" -q "$work/bench.fdb" -i "$work/run.sql"
