#!/usr/bin/env bash
# Loading the library again and again in one server (run it through
# with_server.sh).
#
# SuperServer closes a database when its last attachment leaves and then lets
# go of the UDF libraries it loaded for it; the next attachment loads them
# again. A database that falls idle between clients therefore costs one load
# of the library per client. Here each of CYCLES clients connects to a
# database declared with sql/velmo.sql (its only attachment), checks one call
# and leaves; after each, one client does the same with a second database
# whose functions are declared against CONTROL_MODULE (the same entry points,
# doing nothing: null_module.c), so the server loads and unloads a module as
# often without the library. Memory kept at each load of the library
# (something allocated when it starts and not given back when it is unloaded)
# shows as growth of the library's cycles beyond the control's.
#
# The check: after the first 10 cycles, what the library's cycles grew the
# server's data segment (VmData) beyond the control's must stay under 4 kB a
# cycle, and the same for its resident memory (VmRSS). A step of 1 MB or more
# in one cycle is the server starting a thread (its 8 MB stack) or the C
# library a new heap, whichever client it happens under: such steps are
# counted and left out of the data segment's sums. The figures are printed,
# with whether each module was still mapped in the idle server.
#
# Usage: run_reload_test.sh CONTROL_MODULE [CYCLES]   (default 100)
set -euo pipefail
control_module=$(realpath "$1")
cycles=${2:-100}
warm=10
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
: "${VELMO_SERVER_ADDRESS:?run through tests/server/with_server.sh}"
[ "$cycles" -gt $((warm + 10)) ] || { echo "at least $((warm + 11)) cycles" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-reload.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$VELMO_SERVER_DIR/udf/libvelmo.so"
db="$VELMO_SERVER_ADDRESS:$VELMO_SERVER_DIR/db/reload.fdb"
control_db="$VELMO_SERVER_ADDRESS:$VELMO_SERVER_DIR/db/reload_control.fdb"
install -m 644 "$control_module" "$VELMO_SERVER_DIR/udf/libvelmo_control.so"
status() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$VELMO_SERVER_PID/status"; }
fail() {
  echo "FAIL: reload: $*" >&2
  exit 1
}

sed "s/MODULE_NAME 'libvelmo'/MODULE_NAME 'libvelmo_control'/" "$top/sql/velmo.sql" > "$work/control_decl.sql"
for d in "$db:$top/sql/velmo.sql" "$control_db:$work/control_decl.sql"; do
  printf "SET BAIL ON;\nCREATE DATABASE '%s' DEFAULT CHARACTER SET NONE;\nINPUT '%s';\nCOMMIT;\n" \
    "${d%:*}" "${d##*:}" > "$work/setup.sql"
  (cd "$work" && "${ISQL[@]}" -i "$work/setup.sql")
done

# One client: the database's only attachment, one call, then it leaves.
# FLAG_BIT(i | 16, 4) is 16 from the library and 0 from the control module.
one_client() {
  local target=$1 want=$2 i=$3 out
  out=$(printf 'SELECT FLAG_BIT(%d, 4) FROM RDB$DATABASE;\n' $((i | 16)) | "${ISQL[@]}" "$target" 2>&1)
  grep -qE "^ +$want *\$" <<< "$out" || fail "cycle $i: FLAG_BIT($((i | 16)), 4) did not give $want: $out"
}

mapped=0 control_mapped=0
grew_rss=0 grew_data=0 control_rss=0 control_data=0 steps=0
# step: the VmData growth of one client, 0 for a step of 1 MB or more.
data_step() {
  step=$(($2 - $1))
  if [ "$step" -ge 1024 ]; then
    steps=$((steps + 1))
    step=0
  fi
}
for i in $(seq 1 "$cycles"); do
  r0=$(status VmRSS) d0=$(status VmData)
  one_client "$db" 16 "$i"
  grep -q "$VELMO_SERVER_DIR/udf/libvelmo.so" "/proc/$VELMO_SERVER_PID/maps" && mapped=$((mapped + 1))
  r1=$(status VmRSS) d1=$(status VmData)
  one_client "$control_db" 0 "$i"
  grep -q "$VELMO_SERVER_DIR/udf/libvelmo_control.so" "/proc/$VELMO_SERVER_PID/maps" &&
    control_mapped=$((control_mapped + 1))
  r2=$(status VmRSS) d2=$(status VmData)
  if [ "$i" -gt "$warm" ]; then
    grew_rss=$((grew_rss + r1 - r0)) control_rss=$((control_rss + r2 - r1))
    data_step "$d0" "$d1"
    grew_data=$((grew_data + step))
    data_step "$d1" "$d2"
    control_data=$((control_data + step))
  fi
done
n=$((cycles - warm))
echo "reload: $cycles cycles of a client of the library's database and one of the control" \
  "module's, each its database's only attachment; the library was still mapped in the idle" \
  "server after $mapped of them, the control module after $control_mapped"
echo "reload: over the last $n cycles the library's clients grew the server's VmRSS by" \
  "$grew_rss kB and its VmData by $grew_data kB, the control module's by $control_rss kB" \
  "and $control_data kB: $(((grew_rss - control_rss) * 1024 / n)) and" \
  "$(((grew_data - control_data) * 1024 / n)) bytes a cycle beyond the control" \
  "($steps steps of 1 MB or more left out)"
[ $(((grew_data - control_data) * 1024 / n)) -lt 4096 ] ||
  fail "every load of the library keeps memory: the server's data segment grew by" \
    "$(((grew_data - control_data) * 1024 / n)) bytes a cycle more than with the control module"
[ $(((grew_rss - control_rss) * 1024 / n)) -lt 4096 ] ||
  fail "every load of the library keeps memory: the server's resident memory grew by" \
    "$(((grew_rss - control_rss) * 1024 / n)) bytes a cycle more than with the control module"
echo "ok: reload"
