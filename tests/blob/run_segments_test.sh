#!/usr/bin/env bash
# Runs segments_client against a fresh embedded database that has the
# library's declarations. A thread stuck in the library would hang the
# client, so the client runs under a hard time limit.
# Usage: run_segments_test.sh LIBRARY CLIENT
set -euo pipefail
lib=$(realpath "$1")
client=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-segments.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$lib"
cat > "$work/setup.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$work/test.fdb' DEFAULT CHARACTER SET NONE;
INPUT '$top/sql/velmo.sql';
CREATE TABLE big (id INTEGER NOT NULL PRIMARY KEY, b BLOB SUB_TYPE TEXT);
COMMIT;
SQL
(cd "$work" && "${ISQL[@]}" -i "$work/setup.sql")
cd "$work" && timeout -k 5 60 "$client" "$work/test.fdb"
