#!/usr/bin/env bash
# tests/udr/differential.sql in a NONE database that has both editions: the
# UDR edition's declarations (sql/velmo_udr.sql) and the UDF edition's
# (sql/velmo.sql, its functions renamed U_NAME and its already-declared
# check left out). The output must equal differential.expected.
# Usage: run_differential_test.sh LIBRARY UDR_MODULE
set -euo pipefail
lib=$(realpath "$1")
udr_module=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-differential.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Both editions' declarations in one script, for run_sql_test.sh.
{
  cat "$top/sql/velmo_udr.sql"
  echo "COMMIT;"
  sed -e '/^-- velmo: already-declared check$/,/^-- velmo: end of already-declared check$/d' \
      -e 's/^DECLARE EXTERNAL FUNCTION \([A-Z0-9_]*\)$/DECLARE EXTERNAL FUNCTION U_\1/' "$top/sql/velmo.sql"
} > "$work/both.sql"
grep -c '^DECLARE EXTERNAL FUNCTION U_' "$work/both.sql" | grep -qx 26 ||
  { echo "FAIL: velmo.sql did not give 26 U_ declarations" >&2; exit 1; }
bash "$top/tests/sql/run_sql_test.sh" --declarations "$work/both.sql" --udr-module "$udr_module" \
  "$lib" "$here/differential.sql"
