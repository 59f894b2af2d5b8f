#!/usr/bin/env bash
# The UDR edition called from many threads and processes at once in the
# embedded engine, by the concurrency tests' client (tests/concurrency):
#
#   threads    one client process, 8 threads, each on its own attachment (and
#              so its own instances of the functions), calling all 26
#              functions and checking every answer; then the error log must
#              hold exactly the 8 threads' lines.
#   processes  2 client processes of 4 threads each and 2 isql-fb runs (PSQL
#              loops of LOG_ERROR) at once on one database (SuperClassic: one
#              engine per process, each loading the module); then the log must
#              hold exactly every process's and thread's lines.
#
# The database is declared with sql/velmo_udr.sql; libvelmo_udr.so lies where
# the private root's UDR engine looks. Every process runs under a hard time
# limit.
#
# Through a private server (tests/server/with_server.sh --udr-module sets
# VELMO_SERVER_ADDRESS and VELMO_SERVER_DIR), the same runs are remote
# clients of that one server process: the database is the server's, opened
# over TCP, and the log is the one beside the server's binary.
# Usage: run_concurrency_test.sh threads|processes LIBRARY UDR_MODULE CLIENT
set -euo pipefail
mode=$1
lib=$(realpath "$2")
udr_module=$(realpath "$3")
client=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
iterations=150
limit=50

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-udr-concurrency.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$lib" "$udr_module"
cp "$client" "$work/bin/concurrency_client"
run_client=(timeout -k 5 $((limit + 10)) "${FB_RUN[@]}" "$work/bin/concurrency_client")
database="$work/test.fdb"
log="$work/bin/dbErrors.log"
if [ -n "${VELMO_SERVER_ADDRESS:-}" ]; then
  database="$VELMO_SERVER_ADDRESS:$VELMO_SERVER_DIR/db/concurrency.fdb"
  log="$VELMO_SERVER_DIR/bin/dbErrors.log"
elif [ "$mode" = processes ]; then
  echo "ServerMode = SuperClassic" >> "$work/root/firebird.conf"
fi

declared_database "$work" "$database" "$top/sql/velmo_udr.sql"

case "$mode" in
threads)
  (cd "$work" && "${run_client[@]}" run "$database" 0 8 "$iterations" "$limit")
  "${FB_RUN[@]}" "$work/bin/concurrency_client" check-log "$log" "0:8:$iterations"
  ;;
processes)
  lines=1000
  pids=()
  for w in 1 2; do
    # The client's message for writer w, thread 0, iteration i.
    cat > "$work/writer$w.sql" <<SQL
SET LIST ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (writer INTEGER, nonzero_results INTEGER) AS
DECLARE i INTEGER = 0;
BEGIN
  writer = $w;
  nonzero_results = 0;
  WHILE (i < $lines) DO
  BEGIN
    IF (LOG_ERROR('w' || writer || ' thread 0 iteration ' || i || ' ' ||
                  RPAD('', MOD(writer * 53 + i * 37, 901), ASCII_CHAR(97 + MOD(writer * 5 + i, 26))) ||
                  '|') <> 0) THEN
      nonzero_results = nonzero_results + 1;
    i = i + 1;
  END
  SUSPEND;
END^
SET TERM ;^
SQL
    (cd "$work" && "${ISQL[@]}" -i "$work/writer$w.sql" "$database") > "$work/writer$w.out" 2>&1 &
    pids+=($!)
  done
  for w in 3 4; do
    (cd "$work" && "${run_client[@]}" run "$database" "$w" 4 "$iterations" "$limit") > "$work/writer$w.out" 2>&1 &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  for w in 1 2 3 4; do cat "$work/writer$w.out"; done
  for w in 1 2; do
    grep -Eq '^NONZERO_RESULTS +0$' "$work/writer$w.out" || failed=1
  done
  "${FB_RUN[@]}" "$work/bin/concurrency_client" check-log "$log" "1:1:$lines" "2:1:$lines" "3:4:$iterations" \
    "4:4:$iterations" || failed=1
  [ "$failed" = 0 ]
  ;;
*)
  echo "usage: $0 threads|processes LIBRARY UDR_MODULE CLIENT" >&2
  exit 2
  ;;
esac
