#!/usr/bin/env bash
# Runs one SQL test in the embedded engine: a fresh database, the library's
# declarations script, then tests/sql/NAME.sql. The output must equal
# tests/sql/NAME.expected byte for byte.
# Usage: run_sql_test.sh [OPTION...] LIBRARY tests/sql/NAME.sql
#   --declarations FILE  the declarations script run first (sql/velmo.sql)
#   --db-charset CS      the new database's default character set (NONE)
#   --client-charset CS  the connection's character set (isql -ch): the test
#                        script, written in UTF-8, is sent in it, and the output
#                        is turned back into UTF-8, so that one .expected
#                        serves every client character set. Without it isql
#                        connects with NONE and bytes pass as they are.
#   --expected FILE      the answer (NAME.expected beside the script)
#   --udr-module FILE    libvelmo_udr.so, put where the UDR engine finds it, for
#                        a declarations script of the UDR edition
#                        (sql/velmo_udr.sql)
#   --context-lines      keep the engine's context line that names the external
#                        function (left out otherwise: see below)
# With VELMO_SQL_ACCEPT=1 the output is written to the .expected file instead:
# read every line of it before committing, it becomes the test's answer.
set -euo pipefail
declarations= db_charset=NONE client_charset= expected= udr_module= context_lines=
while [ $# -gt 0 ]; do
  case $1 in
    --declarations) declarations=$(realpath "$2"); shift 2 ;;
    --db-charset) db_charset=$2; shift 2 ;;
    --client-charset) client_charset=$2; shift 2 ;;
    --expected) expected=$(realpath "$2"); shift 2 ;;
    --udr-module) udr_module=$(realpath "$2"); shift 2 ;;
    --context-lines) context_lines=1; shift ;;
    --*) echo "run_sql_test.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
lib=$(realpath "$1")
script=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
declarations=${declarations:-$top/sql/velmo.sql}
expected=${expected:-${script%.sql}.expected}
# In a Firebird 4 cell of the test matrix (VELMO_FB_CELL, firebird_env.sh),
# NAME.fb4.expected beside the answer replaces it where there is one: only for
# a script whose output holds a message that Firebird 4 words differently.
case ${VELMO_FB_CELL:-} in
  fb4-*) [ ! -e "${expected%.expected}.fb4.expected" ] || expected=${expected%.expected}.fb4.expected ;;
esac
name=$(basename "$script" .sql)
# Runs of one script in several character sets get databases of their own.
[ -z "$client_charset" ] && [ "$db_charset" = NONE ] || name="$name-$db_charset-${client_charset:-NONE}"

# The encoding iconv knows a Firebird character set by.
iconv_name() {
  case $1 in
    WIN1251) echo WINDOWS-1251 ;;
    KOI8U) echo KOI8-U ;;
    KOI8R) echo KOI8-R ;;
    UTF8) echo UTF-8 ;;
    *) echo "run_sql_test.sh: no iconv encoding known for $1" >&2; exit 2 ;;
  esac
}
client_encoding=
[ -z "$client_charset" ] || client_encoding=$(iconv_name "$client_charset")

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-sql-$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$here/firebird_env.sh"
firebird_env "$work" "$lib" "$udr_module"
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

# The test script as the client sends it: in the connection's character set.
sent=$script
if [ -n "$client_encoding" ]; then
  sent="$work/$name.sql"
  iconv -f UTF-8 -t "$client_encoding" "$script" > "$sent"
fi
isql_charset=()
[ -z "$client_charset" ] || isql_charset=(-ch "$client_charset")

cat > "$work/run.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$database' DEFAULT CHARACTER SET $db_charset;
INPUT '$declarations';
COMMIT;
INPUT '$sent';
SQL
# The test runs in its own folder so that a file it writes (the error log of
# an embedded process lands beside the client) stays inside the test.
# Error messages name the script with its full path (a copy sent in another
# character set is shown as the test's own script); the checkout's own
# folder is shown as <top>, so the answer does not depend on where it lies.
# The engine's context line naming the external function is left out: it
# reads "-UDF: NAME" for the UDF edition and "-At function 'NAME'" for the
# UDR edition (which has none at all for an argument the engine could not
# convert), so one answer serves both editions.
context=(-e "/^-UDF: [^ ]*\$/d" -e "/^-At function '[^']*'\$/d")
[ -z "$context_lines" ] || context=()
(cd "$work" && "${ISQL[@]}" "${isql_charset[@]}" -m -i "$work/run.sql") 2>&1 |
  if [ -n "$client_encoding" ]; then iconv -f "$client_encoding" -t UTF-8; else cat; fi |
  sed -e "s|$sent|$script|g" -e "s|$top/|<top>/|g" "${context[@]}" > "$work/actual" || true
# Error-log lines the script wrote (LOG_ERROR) become part of the output,
# with the timestamp shown as its pattern; the folder tells where they landed.
# LOG_ERROR's message is declared WIN1251, so the log is Windows-1251 text,
# shown in UTF-8 like the rest.
logs=("$logdir/bin/dbErrors.log" "$logdir/dbErrors.log")
[ "$logdir" = "$work" ] || logs+=("$work/bin/dbErrors.log" "$work/dbErrors.log")
for log in "${logs[@]}"; do
  if [ -e "$log" ]; then
    echo "-- ${log#"$logdir"/}:"
    iconv -f WINDOWS-1251 -t UTF-8 "$log" |
      sed -E 's/^[0-9]{2}\.[0-9]{2}\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}:/dd.mm.yy hh:nn:ss:zzz:/'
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
