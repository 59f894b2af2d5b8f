#!/usr/bin/env bash
# Runs segments_client against a fresh embedded database that has the
# library's declarations. A thread stuck in the library would hang the
# client, so the client runs under a hard time limit.
# Usage: run_segments_test.sh LIBRARY CLIENT [DECLARATIONS UDR_MODULE]
# (DECLARATIONS: sql/velmo.sql unless given; sql/velmo_udr.sql with
# libvelmo_udr.so as UDR_MODULE runs it through the UDR edition.)
set -euo pipefail
lib=$(realpath "$1")
client=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-segments.XXXXXX")
trap 'rm -rf "$work"' EXIT
declarations=$(realpath "${3:-$top/sql/velmo.sql}")
udr_module=
[ -z "${4:-}" ] || udr_module=$(realpath "$4")
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$lib" "$udr_module"
cat > "$work/setup.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$work/test.fdb' DEFAULT CHARACTER SET NONE;
INPUT '$declarations';
CREATE TABLE big (id INTEGER NOT NULL PRIMARY KEY, b BLOB SUB_TYPE TEXT);
COMMIT;
-- Row 1 as tests/sql/blob.sql builds its BLOB by concatenation in PSQL: the
-- client checks that it really consists of 256-byte segments.
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE b BLOB SUB_TYPE TEXT;
  DECLARE i INTEGER = 0;
BEGIN
  b = '';
  WHILE (i < 400) DO BEGIN
    b = b || 'key' || LPAD(i, 3, '0') || '=' || RPAD('value' || i || '.', 248, 'p')
          || ASCII_CHAR(13) || ASCII_CHAR(10);
    i = i + 1;
  END
  INSERT INTO big VALUES (1, :b);
END^
SET TERM ;^
COMMIT;
SQL
(cd "$work" && "${ISQL[@]}" -i "$work/setup.sql")
cd "$work" && timeout -k 5 60 "$client" "$work/test.fdb"
