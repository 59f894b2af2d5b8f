#!/usr/bin/env bash
# Concurrency in the embedded engine, with the library loaded as the server
# loads it.
#
#   threads    one client process, 8 threads, each on its own attachment to one
#              database, calling all 26 functions and checking every answer;
#              then the error log must hold exactly the 8 threads' lines.
#   processes  4 isql-fb runs (PSQL loops of LOG_ERROR) and 2 client processes
#              (4 threads each, all 26 functions) at once on one database,
#              all appending to one error log; then the log must hold exactly
#              every process's and thread's lines, whole and in order.
#
# The programs run from copies in the test's own bin/ folder: an embedded
# engine writes the log beside the client's executable, so the log stays in
# the test's folder. Every process runs under a hard time limit (a thread stuck
# inside a UDF ignores SIGTERM).
#
# Through a private server (tests/server/with_server.sh sets VELMO_SERVER_ADDRESS
# and VELMO_SERVER_DIR), the same runs are remote clients: the database is the
# server's, opened over TCP, and the log is the one beside the server's binary.
#
# Usage: run_concurrency_test.sh threads|processes LIBRARY CLIENT
# The counts can be raised for a longer run: VELMO_CONC_THREADS,
# VELMO_CONC_ITERATIONS (client), VELMO_CONC_LINES (per isql run), and the
# time allowed for the calls, VELMO_CONC_SECONDS.
set -euo pipefail
mode=$1
lib=$(realpath "$2")
client=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
threads=${VELMO_CONC_THREADS:-8}
iterations=${VELMO_CONC_ITERATIONS:-150}
lines=${VELMO_CONC_LINES:-2000}
limit=${VELMO_CONC_SECONDS:-50}  # for the calls; each process's hard limit is a little more

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-concurrency.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$lib"
cp "$client" "$work/bin/concurrency_client"
# A library built with AddressSanitizer (the sanitizer build of test.sh) needs
# the sanitizer's runtime loaded first in every process that calls it: the
# client of the same build links it, isql-fb gets it preloaded. Leak reports
# are left off here: they would list the engine's own memory at exit; the
# library's leaks are the unit, ABI and memory-exhaustion tests' business.
asan=$(ldd "$lib" | awk '/libasan/ { print $3 }')
if [ -n "$asan" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  ISQL=("${ISQL[@]:0:4}" env "LD_PRELOAD=$asan" "${ISQL[@]:4}")
fi
run_client=(timeout -k 5 $((limit + 10)) "${FB_RUN[@]}" "$work/bin/concurrency_client")
database="$work/test.fdb"
log="$work/bin/dbErrors.log"
if [ -n "${VELMO_SERVER_ADDRESS:-}" ]; then
  database="$VELMO_SERVER_ADDRESS:$VELMO_SERVER_DIR/db/concurrency.fdb"
  log="$VELMO_SERVER_DIR/bin/dbErrors.log"
fi

if [ "$mode" = processes ] && [ -z "${VELMO_SERVER_ADDRESS:-}" ]; then
  # Several processes open the database file at once: each embedded engine
  # must share it (the default, Super, gives one process the file alone).
  echo "ServerMode = SuperClassic" >> "$work/root/firebird.conf"
fi

declared_database "$work" "$database" "$top/sql/velmo.sql"

case "$mode" in
threads)
  (cd "$work" && "${run_client[@]}" run "$database" 0 "$threads" "$iterations" "$limit")
  "${FB_RUN[@]}" "$work/bin/concurrency_client" check-log "$log" "0:$threads:$iterations"
  ;;
processes)
  isql_runs=4
  client_runs=2
  client_threads=4
  pids=()
  for w in $(seq 1 $isql_runs); do
    # Writer w's lines, built as the client builds them (thread 0): the
    # filler's length and letter change with every line.
    cat > "$work/writer$w.sql" <<SQL
SET LIST ON;
SET TERM ^;
EXECUTE BLOCK RETURNS (writer INTEGER, lines_written INTEGER, nonzero_results INTEGER) AS
DECLARE i INTEGER = 0;
BEGIN
  writer = $w;
  lines_written = 0;
  nonzero_results = 0;
  WHILE (i < $lines) DO
  BEGIN
    IF (LOG_ERROR('w' || writer || ' thread 0 iteration ' || i || ' ' ||
                  RPAD('', MOD(writer * 53 + i * 37, 901), ASCII_CHAR(97 + MOD(writer * 5 + i, 26))) ||
                  '|') <> 0) THEN
      nonzero_results = nonzero_results + 1;
    lines_written = lines_written + 1;
    i = i + 1;
  END
  SUSPEND;
END^
SET TERM ;^
SQL
    (cd "$work" && "${ISQL[@]}" -i "$work/writer$w.sql" "$database") > "$work/writer$w.out" 2>&1 &
    pids+=($!)
  done
  for c in $(seq 1 $client_runs); do
    w=$((isql_runs + c))
    (cd "$work" && "${run_client[@]}" run "$database" "$w" "$client_threads" "$iterations" "$limit") \
      > "$work/writer$w.out" 2>&1 &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  expected_writers=()
  for w in $(seq 1 $isql_runs); do
    if [ "$(grep -E '^[A-Z_]+ ' "$work/writer$w.out" | tr -s ' ')" != "$(printf 'WRITER %s\nLINES_WRITTEN %s\nNONZERO_RESULTS 0' "$w" "$lines")" ]; then
      echo "FAIL isql run $w:" >&2
      cat "$work/writer$w.out" >&2
      failed=1
    else
      echo "ok: isql run $w wrote $lines lines, every LOG_ERROR result 0"
    fi
    expected_writers+=("$w:1:$lines")
  done
  for c in $(seq 1 $client_runs); do
    w=$((isql_runs + c))
    cat "$work/writer$w.out"
    expected_writers+=("$w:$client_threads:$iterations")
  done
  "${FB_RUN[@]}" "$work/bin/concurrency_client" check-log "$log" "${expected_writers[@]}" || failed=1
  [ "$failed" = 0 ]
  ;;
*)
  echo "usage: $0 threads|processes LIBRARY CLIENT" >&2
  exit 2
  ;;
esac

# Embedded, the log lands beside the program, in bin/, and nowhere else;
# through a server, nothing is logged on the client's side at all.
if [ -e "$work/dbErrors.log" ]; then
  echo "FAIL a log appeared in the working folder" >&2
  exit 1
fi
if [ "$log" != "$work/bin/dbErrors.log" ] && [ -e "$work/bin/dbErrors.log" ]; then
  echo "FAIL a log appeared beside the client" >&2
  exit 1
fi
