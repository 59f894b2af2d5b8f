#!/usr/bin/env bash
# Runs one SQL test in the embedded engine: a fresh database, the library's
# declarations script, then tests/sql/NAME.sql. The output must equal
# tests/sql/NAME.expected byte for byte.
# Usage: run_sql_test.sh LIBRARY tests/sql/NAME.sql
# With VELMO_SQL_ACCEPT=1 the output is written to NAME.expected instead: read
# every line of it before committing, it becomes the test's answer.
set -euo pipefail
lib=$(realpath "$1")
script=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
name=$(basename "$script" .sql)
expected="${script%.sql}.expected"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-sql-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$here/firebird_env.sh"
firebird_env "$work" "$lib"
# Through a private server (tests/server/with_server.sh sets VELMO_SERVER_ADDRESS
# and VELMO_SERVER_DIR), the database is the server's, opened over TCP, and the
# error log is taken from the server's folder, where it lands beside the
# server's binary; a log on the client's side then shows with its full path.
database="$work/test.fdb"
logdir="$work"
if [ -n "${VELMO_SERVER_ADDRESS:-}" ]; then
  database="$VELMO_SERVER_ADDRESS:$VELMO_SERVER_DIR/db/$name.fdb"
  logdir=$VELMO_SERVER_DIR
fi

cat > "$work/run.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$database' DEFAULT CHARACTER SET NONE;
INPUT '$top/sql/velmo.sql';
COMMIT;
INPUT '$script';
SQL
# The test runs in its own folder so that a file it writes (the error log of
# an embedded process lands beside the client) stays inside the test.
# Error messages name the script with its full path; the checkout's own
# folder is shown as <top>, so the answer does not depend on where it lies.
(cd "$work" && "${ISQL[@]}" -m -i "$work/run.sql") 2>&1 | sed "s|$top/|<top>/|g" > "$work/actual" || true
# Error-log lines the script wrote (LOG_ERROR) become part of the output,
# with the timestamp shown as its pattern; the folder tells where they landed.
logs=("$logdir/bin/dbErrors.log" "$logdir/dbErrors.log")
[ "$logdir" = "$work" ] || logs+=("$work/bin/dbErrors.log" "$work/dbErrors.log")
for log in "${logs[@]}"; do
  if [ -e "$log" ]; then
    echo "-- ${log#"$logdir"/}:"
    sed -E 's/^[0-9]{2}\.[0-9]{2}\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}:/dd.mm.yy hh:nn:ss:zzz:/' "$log"
  fi
done >> "$work/actual"
if [ "${VELMO_SQL_ACCEPT:-}" = 1 ]; then
  cp "$work/actual" "$expected"
  echo "written: $expected"
  exit 0
fi
if ! diff -u "$expected" "$work/actual"; then
  echo "FAIL: $name: output differs from $(basename "$expected") (above)" >&2
  exit 1
fi
echo "ok: $name"
