#!/usr/bin/env bash
# A database of the UDF edition switched to the UDR edition in place with
# sql/velmo_udf_to_udr.sql: declared with sql/velmo.sql, with a view, a
# procedure, a trigger and a computed column using the functions (the
# fixtures of tests/sql/lifecycle), one function pointed at the library by
# its file name and two sizes raised. The objects' and the functions'
# answers are asked before and after the switch (and after libvelmo.so is
# taken away), the declarations compared with a fresh database's of
# sql/velmo_udr.sql, the switch run again, and a switch that cannot be made
# shown to change nothing. Each step shows its output and isql's exit status;
# the client connects as UTF8. The whole output must equal
# switch_DBCHARSET.expected.
# Usage: run_switch_test.sh LIBRARY UDR_MODULE DB_CHARSET
# With VELMO_SQL_ACCEPT=1 the output is written to the .expected file instead.
set -euo pipefail
lib=$(realpath "$1")
udr_module=$(realpath "$2")
db_charset=$3
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
fixtures=$top/tests/sql/lifecycle
expected="$here/switch_$db_charset.expected"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-switch-$db_charset.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$lib" "$udr_module"

create() {  # DATABASE: a new, empty database of the charset under test
  echo "CREATE DATABASE '$1' DEFAULT CHARACTER SET $db_charset;" > "$work/create.sql"
  (cd "$work" && "${ISQL[@]}" -i "$work/create.sql")
}
run() {  # DATABASE SCRIPT...: each script in its own isql run, as a DBA runs them
  local db=$1 status
  shift
  for script in "$@"; do
    local shown=${script#"$top"/}
    echo "-- isql -i ${shown#"$work"/}"
    status=0
    (cd "$work" && "${ISQL[@]}" -ch UTF8 -m -i "$script" "$db") > "$work/out" 2>&1 || status=$?
    sed -e "s|$top/|<top>/|g" -e "s|$work/|<work>/|g" "$work/out"
    echo "-- exit status $status"
  done
}
step() { printf '\n==== %s\n' "$1"; }
same() {  # WHAT A B: "same WHAT", or the difference
  if diff -u "$2" "$3" | tail -n +3; then echo "same $1"; fi
}

db="$work/billing.fdb"
create "$db"
{
  step "A database of the UDF edition, objects that use it, a module alias and raised sizes"
  run "$db" "$top/sql/velmo.sql" "$fixtures/module_alias.sql" "$fixtures/clients.sql" \
    "$fixtures/dependents.sql" "$here/switch_sizes.sql"
  step "The answers of the UDF edition"
  run "$db" "$fixtures/answers.sql" "$here/switch_answers.sql" | tee "$work/before.txt"

  step "sql/velmo_udf_to_udr.sql: every function switched in place"
  run "$db" "$top/sql/velmo_udf_to_udr.sql"
  step "The objects and the functions answer as before"
  run "$db" "$fixtures/answers.sql" "$here/switch_answers.sql" > "$work/after.txt"
  same answers "$work/before.txt" "$work/after.txt"
  step "... also with libvelmo.so gone"
  rm "$work/udf/libvelmo.so"
  run "$db" "$fixtures/answers.sql" "$here/switch_answers.sql" > "$work/without_udf.txt"
  same answers "$work/before.txt" "$work/without_udf.txt"

  step "The declarations equal a fresh database's of sql/velmo_udr.sql, but for the raised sizes"
  fresh="$work/fresh.fdb"
  create "$fresh"
  run "$fresh" "$top/sql/velmo_udr.sql" > /dev/null
  run "$fresh" "$top/tests/sql/declarations.sql" > "$work/fresh.txt"
  run "$db" "$top/tests/sql/declarations.sql" > "$work/switched.txt"
  same declarations "$work/fresh.txt" "$work/switched.txt"

  step "sql/velmo_udf_to_udr.sql again changes nothing; sql/velmo_udr.sql stops with one message"
  run "$db" "$top/sql/velmo_udf_to_udr.sql" "$top/sql/velmo_udr.sql"

  step "A switch the module refuses (a DATE argument) changes nothing at all"
  cp "$lib" "$work/udf/libvelmo.so"
  refused="$work/refused.fdb"
  create "$refused"
  cat > "$work/date_argument.sql" <<'SQL'
DROP EXTERNAL FUNCTION WEEKDAY_ISO;
DECLARE EXTERNAL FUNCTION WEEKDAY_ISO DATE RETURNS INTEGER BY VALUE
  ENTRY_POINT 'DayOfWeek' MODULE_NAME 'libvelmo';
COMMIT;
SQL
  run "$refused" "$top/sql/velmo.sql" "$work/date_argument.sql" "$top/sql/velmo_udf_to_udr.sql"
  echo 'SET LIST ON; SELECT COUNT(*) AS udr_functions FROM RDB$FUNCTIONS WHERE RDB$ENGINE_NAME IS NOT NULL AND RDB$SYSTEM_FLAG = 0;' \
    > "$work/count.sql"
  run "$refused" "$work/count.sql"
} > "$work/actual"

if [ "${VELMO_SQL_ACCEPT:-}" = 1 ]; then
  cp "$work/actual" "$expected"
  echo "written: $expected"
  exit 0
fi
if ! diff -u "$expected" "$work/actual"; then
  echo "FAIL: switch ($db_charset): output differs from $(basename "$expected") (above)" >&2
  exit 1
fi
echo "ok: switch ($db_charset)"
