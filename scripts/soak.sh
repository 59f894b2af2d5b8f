#!/usr/bin/env bash
# A longer soak of a real Firebird server with the library, in every cell of
# the support matrix that runs a server: the test command's one-minute soak
# (tests/server/run_soak.sh) run for SECONDS (default 600) in each cell and
# each edition, one after the other, each against a server of its own
# (tests/server/with_server.sh with VELMO_FB_CELL):
#   fb3-i386     the packaged i386 Firebird 3 server, the i386 build (build)
#   fb3-x86_64   the 64-bit Firebird 3 server, the x86-64 build (build64)
#   fb4-x86_64   the 64-bit Firebird 4 server, build64
#   fb4-i386     the i386 Firebird 4 server, build
# Rounds of client processes call all 26 functions with every answer checked,
# one client is killed with SIGKILL mid-statement, and the error log and the
# server's memory are checked at the end (the library's passes against the
# same clients' passes against a control module). Each cell runs the UDF
# edition (libvelmo.so) and then the UDR edition (libvelmo_udr.so). A summary
# table follows; the script fails if any run failed (every run is made all
# the same, and its whole output is kept in the log folder it names).
#
# Usage: bash scripts/soak.sh [SECONDS]
# VELMO_SOAK_CELLS (a space-separated list) chooses fewer cells;
# VELMO_SOAK_BUILD and VELMO_SOAK_BUILD64 name other build folders.
set -euo pipefail
seconds=${1:-600}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cells=${VELMO_SOAK_CELLS:-fb3-i386 fb3-x86_64 fb4-x86_64 fb4-i386}
build=${VELMO_SOAK_BUILD:-build}
build64=${VELMO_SOAK_BUILD64:-build64}
targets=(velmo velmo_udr concurrency_client velmo_control velmo_udr_control)
need32= need64=
for cell in $cells; do
  case $cell in
    fb3-i386 | fb4-i386) need32=1 ;;
    fb3-x86_64 | fb4-x86_64) need64=1 ;;
    *) echo "soak: unknown cell '$cell' (fb3-i386, fb3-x86_64, fb4-x86_64, fb4-i386)" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
if [ -n "$need32" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
fi
if [ -n "$need64" ]; then
  # shellcheck disable=SC2046  # the options are separate words
  cmake -S . -B "$build64" -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=ON \
    $(bash scripts/fb_roots.sh --cmake-args) >/dev/null
  cmake --build "$build64" -j"$(nproc)" --target "${targets[@]}"
fi
# The Firebird roots of the other cells, made once before the clock starts.
for cell in $cells; do
  [ "$cell" = fb3-i386 ] || bash scripts/fb_roots.sh "$cell" >/dev/null
done

logs=$(mktemp -d "${TMPDIR:-/tmp}/velmo-soak-logs.XXXXXX")
rows=()
failed=0
for cell in $cells; do
  case $cell in *-x86_64) b=$build64 ;; *) b=$build ;; esac
  for edition in udf udr; do
    log="$logs/$cell-$edition.log"
    echo "=== soak: $cell, the ${edition^^} edition, $seconds s (log: $log)"
    status=0
    # The server's own limit: the soak overruns SECONDS by up to one round.
    VELMO_FB_CELL=$cell VELMO_SOAK_EDITION=$edition \
      bash tests/server/with_server.sh --udr-module "$b/libvelmo_udr.so" \
      "$b/libvelmo.so" $((seconds + 600)) \
      bash tests/server/run_soak.sh "$b/tests/concurrency/concurrency_client" \
      "$b/tests/server/libvelmo_control.so" "$b/tests/server/libvelmo_udr_control.so" "$seconds" \
      2>&1 | tee "$log" || status=$?
    # The figures from run_soak.sh's two closing "soak:" lines.
    row=$(awk -v cell="$cell" -v ed="${edition^^}" '
      /^soak: [0-9]+ rounds/ {
        rounds = $2; warm = $4; sub(/^\(/, "", warm); calls = $7
        for (i = 1; i <= NF; i++) {
          if ($i == "checked" && $(i + 1) == "calls/s,") { rate = $(i - 1); sub(/^\(/, "", rate) }
          if ($i == "full" && $(i + 1) == "round") first = $(i + 2)
          if ($i == "the" && $(i + 1) == "last") last = $(i + 2)
        }
      }
      /^soak: over the/ {
        for (i = 1; i <= NF; i++) if ($i == "kB)") share = $(i + 1)
        match($0, /\([0-9.]+x;/); ratio = substr($0, RSTART + 1, RLENGTH - 3)
      }
      /^ok: soak$/ { ok = 1 }
      END {
        printf "%s|%s|%s (%s)|%s|%s|%s -> %s kB|%s kB (%sx)|%s", cell, ed, rounds, warm, calls, rate,
               first, last, share, ratio, ok ? "ok" : "FAIL"
      }' "$log")
    if [ "$status" != 0 ] || [ "${row##*|}" != ok ]; then
      failed=1
      row="${row%|*}|FAIL"
    fi
    rows+=("$row")
  done
done

echo
echo "soak: $seconds s a run; memory is the server's VmRSS after the first full round -> after the last;"
echo "the library's share is what its passes grew the server beyond the control passes (the check: at most 1.01x)"
{
  echo "cell|edition|rounds (warm-up)|calls checked|checked calls/s|memory|library's share|result"
  printf '%s\n' "${rows[@]}"
} | column -t -s '|'
echo "logs: $logs"
exit "$failed"
