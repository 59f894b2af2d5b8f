#!/usr/bin/env bash
# A database declared with the earlier sql/velmo.sql, with a view, a
# procedure, a trigger and a computed column using its functions, taken
# through what a DBA does: sql/velmo.sql run again, sql/velmo_upgrade.sql,
# sql/velmo_drop.sql refused, the objects that keep functions on their
# earlier declarations dropped and created again around a second upgrade,
# then removal. Each step shows its output and isql's exit status; the
# objects' answers are asked before, between and after. The client connects
# as UTF8. The whole output must equal lifecycle_DBCHARSET.expected.
# Usage: run_lifecycle_test.sh LIBRARY DB_CHARSET
# With VELMO_SQL_ACCEPT=1 the output is written to the .expected file instead.
set -euo pipefail
lib=$(realpath "$1")
db_charset=$2
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
expected="$here/lifecycle_$db_charset.expected"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-lifecycle-$db_charset.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$lib"

create() {  # DATABASE: a new, empty database of the charset under test
  echo "CREATE DATABASE '$1' DEFAULT CHARACTER SET $db_charset;" > "$work/create.sql"
  (cd "$work" && "${ISQL[@]}" -i "$work/create.sql")
}
run() {  # DATABASE SCRIPT...: each script in its own isql run, as a DBA runs them
  local db=$1 status
  shift
  for script in "$@"; do
    echo "-- isql -i ${script#"$top"/}"
    status=0
    (cd "$work" && "${ISQL[@]}" -ch UTF8 -m -i "$script" "$db") > "$work/out" 2>&1 || status=$?
    sed -e "s|$top/|<top>/|g" "$work/out"
    echo "-- exit status $status"
  done
}
step() { printf '\n==== %s\n' "$1"; }

db="$work/billing.fdb"
create "$db"
{
  step "A database declared with the earlier sql/velmo.sql, and objects that use it"
  run "$db" "$here/velmo_before_charsets.sql" "$here/module_alias.sql" "$here/clients.sql" \
    "$here/dependents.sql"
  step "Their answers on the earlier declarations"
  run "$db" "$here/answers.sql"

  step "sql/velmo.sql again: one message, nothing changed"
  run "$db" "$top/sql/velmo.sql"

  step "sql/velmo_upgrade.sql: what nothing uses is redeclared, the used ones keep their types"
  run "$db" "$top/sql/velmo_upgrade.sql"
  step "The objects answer as before"
  run "$db" "$here/answers.sql"
  step "sql/velmo_upgrade.sql again changes nothing more"
  run "$db" "$top/sql/velmo_upgrade.sql"

  step "sql/velmo_drop.sql lists every object in the way and drops nothing"
  run "$db" "$top/sql/velmo_drop.sql"

  step "The DBA drops the listed objects, upgrades again and creates them again"
  run "$db" "$here/drop_dependents.sql" "$top/sql/velmo_upgrade.sql" "$here/dependents.sql"
  step "Their answers on this version's declarations"
  run "$db" "$here/answers.sql"

  step "The declarations now equal those of a database declared with sql/velmo.sql"
  fresh="$work/fresh.fdb"
  create "$fresh"
  run "$fresh" "$top/sql/velmo.sql" > /dev/null
  run "$fresh" "$top/tests/sql/declarations.sql" > "$work/fresh.txt"
  run "$db" "$top/tests/sql/declarations.sql" > "$work/upgraded.txt"
  if diff -u "$work/fresh.txt" "$work/upgraded.txt"; then
    echo "same declarations"
  fi

  step "Removal: the objects dropped, then sql/velmo_drop.sql"
  run "$db" "$here/drop_dependents.sql" "$top/sql/velmo_drop.sql"
  echo 'SET LIST ON; SELECT COUNT(*) AS functions_left FROM RDB$FUNCTIONS WHERE RDB$SYSTEM_FLAG = 0;' \
    > "$work/left.sql"
  run "$db" "$work/left.sql" | grep -v -- '^-- isql'
} > "$work/actual"

if [ "${VELMO_SQL_ACCEPT:-}" = 1 ]; then
  cp "$work/actual" "$expected"
  echo "written: $expected"
  exit 0
fi
if ! diff -u "$expected" "$work/actual"; then
  echo "FAIL: lifecycle ($db_charset): output differs from $(basename "$expected") (above)" >&2
  exit 1
fi
echo "ok: lifecycle ($db_charset)"
