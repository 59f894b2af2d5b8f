#!/usr/bin/env bash
# A bounded soak of the private server (run it through with_server.sh).
#
# Rounds of client processes (concurrency_client, remote) call all 26 functions
# and check every answer; each thread writes one numbered LOG_ERROR line per
# iteration. One more attachment stays open for the whole soak, as an
# application's would, so the database and the library stay loaded between
# rounds. The first rounds warm the server up (its working set grows over its
# first few hundred thousand calls: page buffers, memory pools, the C
# library's arenas). The round after them is the first full round: in it, one
# more client, an isql-fb run of a single long PSQL loop of LOG_ERROR calls,
# is killed with SIGKILL while its statement runs (the first such statement
# raises the server's working set once; killing more of them does not).
#
# Every round also has a control pass: the same clients with the same
# arguments against a second database whose functions are declared with the
# same declarations against a control module with the same entry points that
# does nothing (UDF_CONTROL, null_module.c, or for the UDR edition
# UDR_CONTROL, null_udr_module.cpp), with its own staying attachment.
# The server does all it does for a call of the library there, except run the
# library. The server's own memory keeps growing slowly under this load, with
# or without the library: 10-20 kB a pass of 8 attachments and about 2,400
# transactions, mostly in its own memory pools (mapped outside the C
# library's heap, which grows little), slowing but not levelled off after
# five minutes (docs/testing.md has the figures). So the server's
# total resident memory cannot tell a leak of the library from the server's
# own growth. The passes alternate which comes first, and the memory check
# counts only what the library's passes grew beyond the control passes.
# Rounds go on until SECONDS have passed. Then:
#   - every round's clients succeeded, so the server kept serving after the
#     kill, and it closed the killed client's connection by itself;
#   - the error log holds every surviving client's lines once each, whole and
#     in order, and the killed client's lines are a whole-line prefix of the
#     lines its loop writes;
#   - the server's resident memory (VmRSS) after the first full round plus
#     what the library's passes grew beyond the control passes after it is
#     at most 1.01 times the first. Memory the library keeps also fills holes
#     the server would have reused, so up to about half of a leak shows in
#     the control passes instead: measured with a leak put into the library
#     for the trial, 264 bytes kept at every call of one function (630 kB a
#     pass) failed the one-minute soak at 1.049x; 72 bytes (170 kB a pass)
#     came to 1.009x in a minute and failed three minutes at 1.021x.
#     That excess counts at most what the whole server grew over the same
#     rounds: Firebird 4 (seen on i386) can give back megabytes in one pass
#     and take them again in the next, which is no memory kept (a library
#     that keeps memory grows the whole server as well).
# It prints the figures: rounds, calls checked, calls per second, memory
# (after the first full round and the last, and the growth of each pass).
# Nothing here asks the server's monitoring tables: every such query makes
# the server take a snapshot, which changes its memory.
#
# Usage: run_soak.sh CLIENT UDF_CONTROL UDR_CONTROL SECONDS
# Sizes: VELMO_SOAK_CLIENTS (4), VELMO_SOAK_THREADS (2 per client),
# VELMO_SOAK_ITERATIONS (per thread and round, 300), VELMO_SOAK_WARMUP
# (seconds of warm-up rounds, 20).
# Edition: VELMO_SOAK_EDITION, udf (libvelmo.so, the soak's database declared
# with velmo.sql), udr (libvelmo_udr.so and velmo_udr.sql; the server must
# have the module: with_server.sh --udr-module), or day, the default: udf on
# even days of the year (UTC) and udr on odd ones, so that the test command's
# short soak takes both editions in turn. scripts/soak.sh runs both.
set -euo pipefail
client=$(realpath "$1")
udf_control=$(realpath "$2")
udr_control=$(realpath "$3")
seconds=$4
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
clients=${VELMO_SOAK_CLIENTS:-4}
threads=${VELMO_SOAK_THREADS:-2}
iterations=${VELMO_SOAK_ITERATIONS:-300}
warmup=${VELMO_SOAK_WARMUP:-20}
edition=${VELMO_SOAK_EDITION:-day}
if [ "$edition" = day ]; then
  edition=udf
  [ $((10#$(date -u +%j) % 2)) = 0 ] || edition=udr
fi
case $edition in
  udf) declarations=$top/sql/velmo.sql ;;
  udr)
    declarations=$top/sql/velmo_udr.sql
    if [ ! -f "${VELMO_SERVER_DIR:-}/udr/libvelmo_udr.so" ]; then
      echo "the UDR edition's soak needs a server started with with_server.sh --udr-module" >&2
      exit 2
    fi
    ;;
  *) echo "VELMO_SOAK_EDITION is udf, udr or day, not '$edition'" >&2; exit 2 ;;
esac
echo "soak: the ${edition^^} edition, declared with $(basename "$declarations") (VELMO_SOAK_EDITION=$edition repeats it)"
limit=300           # seconds allowed for one client run
victim=1            # the killed client's writer number; round r uses 10r+1...
victim_lines=50000  # what the killed client's loop would write if left alone
: "${VELMO_SERVER_ADDRESS:?run through tests/server/with_server.sh}"
if [ "$clients" -gt 9 ]; then
  echo "at most 9 clients (writer numbers 10r+1 ... 10r+9)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-soak.XXXXXX")
holder_pid=
control_holder_pid=
victim_pid=
cleanup() {
  # Only what this script started, by id.
  [ -z "$victim_pid" ] || kill -KILL "$victim_pid" 2> /dev/null || true
  exec 7>&- 2> /dev/null || true
  exec 8>&- 2> /dev/null || true
  [ -z "$holder_pid" ] || kill "$holder_pid" 2> /dev/null || true
  [ -z "$control_holder_pid" ] || kill "$control_holder_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$VELMO_SERVER_DIR/udf/libvelmo.so"
cp "$client" "$work/bin/concurrency_client"
db="$VELMO_SERVER_ADDRESS:$VELMO_SERVER_DIR/db/soak.fdb"
control_db="$VELMO_SERVER_ADDRESS:$VELMO_SERVER_DIR/db/control.fdb"
# The control module beside the edition's module, readable by the server's
# account, and the edition's declarations naming it instead.
if [ "$edition" = udf ]; then
  install -m 644 "$udf_control" "$VELMO_SERVER_DIR/udf/libvelmo_control.so"
  sed "s/MODULE_NAME 'libvelmo'/MODULE_NAME 'libvelmo_control'/" "$declarations" > "$work/control_decl.sql"
else
  install -m 644 "$udr_control" "$VELMO_SERVER_DIR/udr/libvelmo_udr_control.so"
  sed "s/EXTERNAL NAME 'velmo_udr!/EXTERNAL NAME 'velmo_udr_control!/" "$declarations" > "$work/control_decl.sql"
fi
[ "$(grep -cE "MODULE_NAME 'libvelmo_control'|EXTERNAL NAME 'velmo_udr_control!" "$work/control_decl.sql")" = 26 ] ||
  { echo "FAIL: soak: no declarations of the 26 functions for the control module" >&2; exit 1; }
log="$VELMO_SERVER_DIR/bin/dbErrors.log"
server_port=${VELMO_SERVER_ADDRESS##*/}

fail() {
  echo "FAIL: soak: $*" >&2
  exit 1
}
rss_kb() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$VELMO_SERVER_PID/status"; }
# Lines in the log whose message comes from writer $1.
lines_of() {
  if [ -e "$log" ]; then
    awk -v w="w$1 thread " 'substr($0, 23, length(w)) == w { n++ } END { print n + 0 }' "$log"
  else
    echo 0
  fi
}
# The local port of process $1's TCP connection to the server.
client_port() {
  local fd link ports=
  for fd in /proc/"$1"/fd/*; do
    link=$(readlink "$fd" 2> /dev/null) || continue
    case "$link" in socket:\[*\]) ;; *) continue ;; esac
    link=${link#socket:[}
    ports+=$(awk -v ino="${link%]}" -v sp="$(printf '%04X' "$server_port")" \
      'FNR > 1 && $10 == ino && substr($3, length($3) - 3) == sp { print substr($2, length($2) - 3) }' \
      /proc/net/tcp /proc/net/tcp6)
  done
  echo "$ports"
}
# Whether the server still holds a connection from client port $1 (hex).
server_holds() {
  awk -v cp="$1" -v sp="$(printf '%04X' "$server_port")" \
    'FNR > 1 && substr($2, length($2) - 3) == sp && substr($3, length($3) - 3) == cp && $4 != "06" { found = 1 }
     END { exit !found }' /proc/net/tcp /proc/net/tcp6
}

declared_database "$work" "$db" "$declarations"
declared_database "$work" "$control_db" "$work/control_decl.sql"

# The attachment that stays: it calls a function, so the library is loaded,
# and then waits on its input until the end. Its transactions are read-only
# read-committed, which do not hold back the oldest active transaction (a
# snapshot transaction left open makes the server's transaction bookkeeping
# grow with every transaction of the soak).
holder_sql() {
  cat <<'SQL'
COMMIT;
SET TRANSACTION READ ONLY READ COMMITTED;
SELECT FLAG_BIT(3, 1) AS HOLDER_READY FROM RDB$DATABASE;
COMMIT;
SET TRANSACTION READ ONLY READ COMMITTED;
SQL
}
mkfifo "$work/holder.in" "$work/control_holder.in"
(cd "$work" && exec "${FB_ISQL[@]}" -q "$db" < "$work/holder.in" > "$work/holder.out" 2>&1) &
holder_pid=$!
exec 7> "$work/holder.in"
holder_sql >&7
(cd "$work" && exec "${FB_ISQL[@]}" -q "$control_db" < "$work/control_holder.in" \
  > "$work/control_holder.out" 2>&1) &
control_holder_pid=$!
exec 8> "$work/control_holder.in"
holder_sql >&8

# The killed client's loop: the same lines as concurrency_client's
# LogMessage(1, 0, i), and a string function's result on every turn.
cat > "$work/victim.sql" <<SQL
SET TERM ^;
EXECUTE BLOCK RETURNS (lines_written INTEGER) AS
DECLARE i INTEGER = 0;
DECLARE s VARCHAR(1024);
BEGIN
  lines_written = 0;
  WHILE (i < $victim_lines) DO
  BEGIN
    IF (LOG_ERROR('w$victim thread 0 iteration ' || i || ' ' ||
                  RPAD('', MOD($victim * 53 + i * 37, 901), ASCII_CHAR(97 + MOD($victim * 5 + i, 26))) ||
                  '|') = 0) THEN
      lines_written = lines_written + 1;
    s = SUB_STR('turn ' || i, 2, 3);
    i = i + 1;
  END
  SUSPEND;
END^
SET TERM ;^
SQL

calls_per_round=$((clients * threads * iterations * 26))
echo "soak: $clients clients x $threads threads x $iterations iterations a pass" \
  "($calls_per_round calls), a library pass and a control pass a round," \
  "$warmup s of warm-up rounds, $seconds s in all"

# One pass of the round's clients: checked against the library's database,
# or unchecked against the control module's.
run_pass() {
  local kind=$1 c w command=run target=$db failed=0
  if [ "$kind" = control ]; then command=run-control target=$control_db; fi
  pids=()
  for c in $(seq 1 "$clients"); do
    w=$((round * 10 + c))
    (cd "$work" && exec timeout -k 5 $((limit + 10)) "${FB_RUN[@]}" "$work/bin/concurrency_client" \
      "$command" "$target" "$w" "$threads" "$iterations" "$limit") > "$work/$kind$w.out" 2>&1 &
    pids+=($!)
    [ "$kind" = control ] || writers+=("$w:$threads:$iterations")
  done
  if [ "$kind" = library ] && [ "$round" = "$full" ]; then kill_victim; fi
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  if [ "$failed" != 0 ]; then
    cat "$work"/$kind$((round * 10))?.out >&2
    fail "a client of the $kind pass failed in round $round"
  fi
}

# The killed client: started beside the first full round's library pass.
kill_victim() {
  (cd "$work" && exec "${FB_ISQL[@]}" -q -i "$work/victim.sql" "$db") > "$work/victim.out" 2>&1 &
  victim_pid=$!
  # Killed once its statement has written a few lines: it is then inside
  # its one statement, the loop.
  for n in $(seq 1 600); do
    [ "$(lines_of $victim)" -ge 20 ] && break
    kill -0 "$victim_pid" 2> /dev/null || break
    sleep 0.05
  done
  kill -0 "$victim_pid" 2> /dev/null || fail "the client to be killed ended by itself: $(cat "$work/victim.out")"
  [ "$(lines_of $victim)" -ge 20 ] || fail "the client to be killed wrote no lines within 30 s"
  victim_port=$(client_port "$victim_pid")
  [ -n "$victim_port" ] || fail "no connection to the server found for the client to be killed"
  kill -KILL "$victim_pid"
  wait "$victim_pid" 2> /dev/null || true
  victim_pid=
  victim_at_kill=$(lines_of $victim)
  [ "$victim_at_kill" -lt "$victim_lines" ] || fail "the killed client's statement had already ended"
  # The server notices the dead connection, gives up the statement and
  # closes its end of the connection.
  for n in $(seq 1 300); do
    server_holds "$victim_port" || break
    sleep 0.1
  done
  ! server_holds "$victim_port" || fail "the server still holds the killed client's connection 30 s later"
  victim_gone_after=$(lines_of $victim)
}

start=$(date +%s)
round=0
full=       # the first full round
writers=()
rss=()
grew_library=0  # kB the library passes grew, after the first full round
grew_control=0  # kB the control passes grew, after the first full round
victim_at_kill=
victim_gone_after=
while :; do
  round=$((round + 1))
  # Odd rounds run the library's pass first, even rounds the control's, so
  # neither pass always inherits the other's freed memory.
  if [ $((round % 2)) = 1 ]; then order="library control"; else order="control library"; fi
  grew=()
  for kind in $order; do
    before=$(rss_kb)
    run_pass "$kind"
    grew+=("$kind:$(($(rss_kb) - before))")
  done
  rss+=("$(rss_kb)")
  elapsed=$(($(date +%s) - start))
  if [ -z "$full" ]; then
    if [ "$elapsed" -ge "$warmup" ] && [ "$round" -ge 2 ]; then full=$((round + 1)); fi
    echo "soak: round $round (warm-up): server VmRSS ${rss[-1]} kB"
    continue
  fi
  note=
  if [ "$round" = "$full" ]; then
    note=" (first full round, a client killed mid-statement)"
  else
    for g in "${grew[@]}"; do
      if [ "${g%%:*}" = library ]; then
        grew_library=$((grew_library + ${g#*:}))
      else
        grew_control=$((grew_control + ${g#*:}))
      fi
    done
  fi
  echo "soak: round $round$note: server VmRSS ${rss[-1]} kB; grew (kB) ${grew[*]}"
  [ "$round" -ge $((full + 2)) ] && [ "$elapsed" -ge "$seconds" ] && break
done

# The staying attachments still work; then they leave.
for fd in 7 8; do
  echo 'SELECT FLAG_BIT(5, 2) AS HOLDER_AFTER FROM RDB$DATABASE;' >&$fd
  echo 'EXIT;' >&$fd
done
exec 7>&- 8>&-
wait "$holder_pid" || true
wait "$control_holder_pid" || true
holder_pid=
control_holder_pid=
grep -qE '^ +2 *$' <(sed -n '/HOLDER_READY/,/HOLDER_AFTER/p' "$work/holder.out") &&
  grep -qE '^ +4 *$' <(sed -n '/HOLDER_AFTER/,$p' "$work/holder.out") ||
  fail "the attachment kept open through the soak did not answer: $(cat "$work/holder.out")"
grep -q HOLDER_AFTER "$work/control_holder.out" && ! grep -q 'Statement failed' "$work/control_holder.out" ||
  fail "the control database's staying attachment did not answer: $(cat "$work/control_holder.out")"

# The killed client's lines: however many there are, they must be its loop's
# first lines, each whole.
victim_final=$(lines_of $victim)
echo "soak: the killed client: $victim_at_kill lines in the log when it was killed," \
  "$victim_gone_after when the server had closed its connection, $victim_final at the end" \
  "(its loop writes $victim_lines)"
[ "$victim_final" -lt "$victim_lines" ] || fail "the killed client's statement ran to its end"
"${FB_RUN[@]}" "$work/bin/concurrency_client" check-log "$log" "${writers[@]}" "$victim:1:$victim_final" ||
  fail "the error log does not hold exactly the lines written"

calls=$((round * calls_per_round))
first=${rss[full - 1]}
last=${rss[-1]}
max=$(printf '%s\n' "${rss[@]:full-1}" | sort -n | tail -1)
measured=$((round - full))
share=$((grew_library - grew_control))
[ "$share" -le $((last - first)) ] || share=$((last - first))
[ "$share" -ge 0 ] || share=0
echo "soak: $round rounds ($((full - 1)) of warm-up), $calls calls checked (and as many control" \
  "calls) in $elapsed s ($((calls / (elapsed > 0 ? elapsed : 1))) checked calls/s," \
  "$((2 * calls / (elapsed > 0 ? elapsed : 1))) in all); server VmRSS after round 1 ${rss[0]} kB," \
  "after the first full round $first kB, after the last $last kB, most $max kB"
echo "soak: over the $measured rounds after the first full one the library's passes grew" \
  "the server by $grew_library kB, the control passes by $grew_control kB: the library's" \
  "share (at most the whole server's growth, $((last - first)) kB) $share kB, $first kB -> $((first + share)) kB" \
  "($(awk -v f="$first" -v s="$share" 'BEGIN { printf "%.4f", (f + s) / f }')x; the whole" \
  "server $(awk -v f="$first" -v l="$last" 'BEGIN { printf "%.4f", l / f }')x)"
if [ $(((first + share) * 100)) -gt $((first * 101)) ]; then
  fail "the library's passes grew the server's resident memory by $share kB more than the" \
    "control passes, from $first kB (more than 1%)"
fi
echo "ok: soak"
