#!/usr/bin/env bash
# In-engine benchmark of the 26 functions (not part of the tests).
#
# Usage: bash bench/engine/run.sh [CALLS [ROUNDS]]
#   CALLS   calls per function on short inputs (default 1000000)
#   ROUNDS  the calls of each function are made in this many rounds
#           (default 10), side by side with the same number of calls to the
#           floor and the others; each figure is the fastest round, so a
#           burst of load from other processes spoils a round, not the result.
# Environment: VELMO_LIB=path/to/libvelmo.so (default build/libvelmo.so, built
# if missing); VELMO_BENCH_OUT=file keeps the raw rows; VELMO_BENCH_ONLY=regex
# runs only the cases whose KIND#LABEL matches it (extended regex, e.g.
# 'L#(IN_LIST|KOI8)' ; kinds S, L, Z as below), with the control rows.
#
# Each function runs in a PSQL loop (EXECUTE BLOCK) in the embedded engine,
# next to the same loop calling, in the same block:
#   floor   the same entry point of libvelmo_floor.so (bench/engine/floor.cpp),
#           which returns at once; declared by sql/velmo.sql itself with only
#           the SQL names and the module name changed, so it cannot drift;
#   ib_udf  the nearest function of Firebird's ib_udf.so / fbudf.so, if any;
#   builtin the nearest built-in SQL function, if any;
#   empty   the loop with a plain assignment, subtracted from all the others.
# Time is the CPU time of the engine's thread (/proc/thread-self/schedstat,
# read through an external table), so time spent waiting for the processor
# while other processes run is not counted; where that file cannot be read
# the wall clock is used instead (CAST('NOW' AS TIMESTAMP)).
# The string functions run again on 32,000-byte strings, declared CSTRING(32767)
# (CALLS/10 calls). Two side measurements compare libvelmo with another
# reference than the floor: BLOB_PARAM with an empty UDF that reads its BLOB
# to the end (the server's share of handing out segments), and STRIP_PREFIX
# on 32,000 bytes with ib_udf's substr returning the same rest, the prefix
# declared CSTRING(255) so that the server prepares no 32,767-byte argument
# for it (substr takes two SMALLINTs there). A last
# section measures what the declared size of a CSTRING costs the server, on
# the floor library.
set -euo pipefail
calls=${1:-1000000}
rounds=${2:-10}
top=$(cd "$(dirname "$0")/../.." && pwd)
fbudf=/usr/lib/i386-linux-gnu/firebird/3.0/UDF

lib=${VELMO_LIB:-$top/build/libvelmo.so}
if [ ! -e "$lib" ]; then
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$top/build" -j"$(nproc)" --target velmo >/dev/null
fi
lib=$(realpath "$lib")

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-engine-bench.XXXXXX")
[ -n "${VELMO_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
source "$top/bench/engine_clock.sh"
firebird_env "$work" "$lib"
g++ -m32 -O2 -fPIC -shared -fvisibility=hidden -Wall -Wextra -Werror \
  -o "$work/udf/libvelmo_floor.so" "$top/bench/engine/floor.cpp" -lib_util
# Firebird's own UDF folder is allowed too; the CPU clock file may be read.
sed -i -e "s|^UdfAccess = Restrict .*|UdfAccess = Restrict $work/udf;$fbudf|" \
  "$work/root/firebird.conf"
echo "ExternalFileAccess = Restrict /proc/thread-self" >> "$work/root/firebird.conf"

# ---- Declarations ------------------------------------------------------
# The SQL names of sql/velmo.sql; a prefix before one of them in a statement
# below selects the floor (F_), the 32,000-byte variant (L_) or both (LF_).
names=$(sed -n 's/^DECLARE EXTERNAL FUNCTION \([A-Z0-9_]*\).*/\1/p' "$top/sql/velmo.sql")
[ "$(echo "$names" | wc -l)" = 26 ] || { echo "expected 26 declarations in sql/velmo.sql" >&2; exit 1; }
alt=$(echo "$names" | paste -sd'|')
declare_as() {  # PREFIX MODULE [SIZE]: sql/velmo.sql renamed, optionally resized
  # Without the script's already-declared check: the original names exist by then.
  sed -e '/^-- velmo: already-declared check/,/^-- velmo: end of already-declared check/d' \
      -e "s/^DECLARE EXTERNAL FUNCTION \([A-Z0-9_]*\)/DECLARE EXTERNAL FUNCTION $1\1/" \
      -e "s/MODULE_NAME 'libvelmo'/MODULE_NAME '$2'/" \
      ${3:+-e "s/CSTRING([0-9]*)/CSTRING($3)/g"} "$top/sql/velmo.sql"
}
declare_as F_ libvelmo_floor > "$work/floor.sql"
declare_as L_ libvelmo 32767 > "$work/long.sql"
declare_as LF_ libvelmo_floor 32767 > "$work/long_floor.sql"
prefixed() { sed -E "s/\\b($alt)\\(/$1\\1(/g" <<< "$2"; }

cat > "$work/others.sql" <<'SQL'
/* Firebird's own UDFs, declared as its ib_udf.sql and fbudf.sql declare them,
   with the string sizes of the libvelmo function they are compared with. */
DECLARE EXTERNAL FUNCTION IB_BIN_AND INTEGER, INTEGER RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IB_UDF_bin_and' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_BIN_OR INTEGER, INTEGER RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IB_UDF_bin_or' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_FLOOR DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'IB_UDF_floor' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_FRAC DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'IB_UDF_frac' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_STRLEN CSTRING(1024) RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_STRLEN_L CSTRING(32767) RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_SUBSTR CSTRING(1024), SMALLINT, SMALLINT
  RETURNS CSTRING(1024) FREE_IT ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_SUBSTR_L CSTRING(32767), SMALLINT, SMALLINT
  RETURNS CSTRING(32767) FREE_IT ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_LOWER CSTRING(1024) RETURNS CSTRING(1024) FREE_IT
  ENTRY_POINT 'IB_UDF_lower' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_LOWER_L CSTRING(32767) RETURNS CSTRING(32767) FREE_IT
  ENTRY_POINT 'IB_UDF_lower' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION FB_TRUNCATE NUMERIC(18) BY DESCRIPTOR, NUMERIC(18) BY DESCRIPTOR
  RETURNS PARAMETER 2 ENTRY_POINT 'fbtruncate' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION FB_ROUND NUMERIC(18, 4) BY DESCRIPTOR, NUMERIC(18, 4) BY DESCRIPTOR
  RETURNS PARAMETER 2 ENTRY_POINT 'fbround' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION FB_SDOW TIMESTAMP, VARCHAR(5) RETURNS PARAMETER 2
  ENTRY_POINT 'SDOW' MODULE_NAME 'fbudf';
SQL
# The side measurements (kind X below): an empty UDF that reads its BLOB to
# the end, and STRIP_PREFIX with its prefix declared CSTRING(255).
cat >> "$work/others.sql" <<'SQL'
DECLARE EXTERNAL FUNCTION X_READ_BLOB CSTRING(255), BLOB RETURNS CSTRING(1024) FREE_IT
  ENTRY_POINT 'ReadBlobOnly' MODULE_NAME 'libvelmo_floor';
DECLARE EXTERNAL FUNCTION X_STRIP_PREFIX CSTRING(32767), CSTRING(255)
  RETURNS CSTRING(32767) FREE_IT ENTRY_POINT 'GetPostfix' MODULE_NAME 'libvelmo';
SQL
# The declared-size study: one CSTRING(n) argument, one CSTRING(n) FREE_IT
# result, and an in-place CSTRING(n) RETURNS CSTRING(n), all on the floor.
sizes="255 1024 4096 32767"
for n in $sizes; do
  cat <<SQL
DECLARE EXTERNAL FUNCTION S_ARG_$n CSTRING($n) RETURNS INTEGER BY VALUE
  ENTRY_POINT 'StrLength' MODULE_NAME 'libvelmo_floor';
DECLARE EXTERNAL FUNCTION S_RES_$n INTEGER RETURNS CSTRING($n) FREE_IT
  ENTRY_POINT 'SubStr' MODULE_NAME 'libvelmo_floor';
DECLARE EXTERNAL FUNCTION S_INP_$n CSTRING($n) RETURNS CSTRING($n)
  ENTRY_POINT 'UpperCase' MODULE_NAME 'libvelmo_floor';
SQL
done > "$work/sizes.sql"

cat > "$work/setup.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$work/bench.fdb' DEFAULT CHARACTER SET NONE;
INPUT '$top/sql/velmo.sql';
INPUT '$work/floor.sql';
INPUT '$work/long.sql';
INPUT '$work/long_floor.sql';
INPUT '$work/others.sql';
INPUT '$work/sizes.sql';
CREATE TABLE cpu_clock EXTERNAL FILE '/proc/thread-self/schedstat' (c CHAR(1));
COMMIT;
SQL
(cd "$work" && "${ISQL[@]}" -i "$work/setup.sql")

# The clock: nanoseconds of CPU time of the engine thread, or of the wall clock.
engine_clock "$work" "$work/bench.fdb"

# ---- Cases ----------------------------------------------------------------
# kind#label#calls divisor#setup#libvelmo statement#ib_udf statement#built-in statement
# kind S: short inputs (the demo's), 1024-byte variables; kind L: 32,000-byte
# strings through the CSTRING(32767) declarations (L_ before each name);
# kind Z: the declared-size study (floor only).
# The floor statement is the libvelmo statement with F_ (or LF_) names. The
# two control rows call the floor in both columns: their ratio shows how far
# the method itself is from 1 in this run. The calls divisor gives fewer calls
# to the slow cases; each round's loop stays well above the clock's step
# (the CPU clock advances in scheduler ticks of a few milliseconds).
cases=$(cat <<'CASES'
S#control: floor#1#a = 5; b = 2;#ri = F_FLAG_BIT(a, b);##
S#control: floor str#1#s = 'abcdef'; a = 2; b = 3;#rs = F_SUB_STR(s, a, b);##
S#FLAG_BIT#1#a = 5; b = 2;#ri = FLAG_BIT(a, b);#ri = IB_BIN_AND(a, b);#ri = BIN_AND(a, b);
S#FLAGS_OR#1#a = 5; b = 10;#ri = FLAGS_OR(a, b);#ri = IB_BIN_OR(a, b);#ri = BIN_OR(a, b);
S#BIT_FIELD#1#a = 90; b = 4; c = 1;#ri = BIT_FIELD(a, b, c);##ri = BIN_AND(BIN_SHR(a, c), BIN_SHL(1, b - c + 1) - 1);
S#ATTR_KIND#1#s = 'USECASH';#ri = ATTR_KIND(s);##
S#TRUNC_INT#1#x = 3000000000.5;#ri = TRUNC_INT(x);#rn = FB_TRUNCATE(x);#rn = TRUNC(x);
S#ROUND_INT#1#x = 2.5;#ri = ROUND_INT(x);#rn = FB_ROUND(x);#rn = ROUND(x);
S#TRUNC_FLOAT#1#x = -2.9;#rd = TRUNC_FLOAT(x);#rd = IB_FLOOR(x);#rd = TRUNC(x);
S#FRAC_MULT#1#x = 123.45;#ri = FRAC_MULT(x);#rd = IB_FRAC(x);#
S#DAY_NUMBER#1#t1 = DATE '2000-01-01';#rd = DAY_NUMBER(t1);##ri = DATEDIFF(DAY FROM DATE '1858-11-17' TO t1);
S#TIME_SECONDS#1#t1 = TIMESTAMP '2024-05-31 12:34:56.5000';#ri = TIME_SECONDS(t1);##ri = DATEDIFF(SECOND FROM CAST(CAST(t1 AS DATE) AS TIMESTAMP) TO t1);
S#WEEKDAY_ISO#1#t1 = TIMESTAMP '2024-05-31 23:59:59';#ri = WEEKDAY_ISO(t1);#rs = FB_SDOW(t1);#ri = EXTRACT(WEEKDAY FROM t1);
S#MONTHS_BETWEEN#1#t1 = DATE '2024-01-31'; t2 = DATE '2024-02-01';#ri = MONTHS_BETWEEN(t1, t2);##ri = DATEDIFF(MONTH FROM t1 TO t2);
S#STR_LENGTH#1#s = 'tariff';#ri = STR_LENGTH(s);#ri = IB_STRLEN(s);#ri = CHAR_LENGTH(s);
S#SUB_STR#1#s = 'abcdef'; a = 2; b = 3;#rs = SUB_STR(s, a, b);#rs = IB_SUBSTR(s, a, a + b - 1);#rs = SUBSTRING(s FROM a FOR b);
S#STRIP_PREFIX#1#s = 'KEY-1'; p = 'KEY-'; a = CHAR_LENGTH(p) + 1; b = 1024;#rs = STRIP_PREFIX(s, p);#rs = IB_SUBSTR(s, a, b);#rs = IIF(s STARTING WITH p, SUBSTRING(s FROM CHAR_LENGTH(p) + 1), s);
S#TO_UPPER#1#s = 'Hello, World';#rs = TO_UPPER(s);##rs = UPPER(s);
S#TO_LOWER#1#s = 'Hello, World';#rs = TO_LOWER(s);#rs = IB_LOWER(s);#rs = LOWER(s);
S#KOI8_TO_WIN1251#1#s = X'F0D2C9D7C5D4';#rs = KOI8_TO_WIN1251(s);##rs = CAST(CAST(CAST(s AS VARCHAR(1024) CHARACTER SET OCTETS) AS VARCHAR(1024) CHARACTER SET KOI8U) AS VARCHAR(1024) CHARACTER SET WIN1251);
S#WIN1251_TO_KOI8#1#s = X'CFF0E8E2E5F2';#rs = WIN1251_TO_KOI8(s);##rs = CAST(CAST(CAST(s AS VARCHAR(1024) CHARACTER SET OCTETS) AS VARCHAR(1024) CHARACTER SET WIN1251) AS VARCHAR(1024) CHARACTER SET KOI8U);
S#LIST_ITEM#1#s = 'cash, card , "bank, transfer"'; a = 1;#rs = LIST_ITEM(s, a);##
S#IN_LIST#1#s = 'card'; p = 'cash, card';#ri = IN_LIST(s, p);##ri = POSITION(s IN p);
S#IN_NUMBER_LIST#1#s = '1,5-7,10'; a = 6;#ri = IN_NUMBER_LIST(s, a);##
S#BLOB_PARAM#1#s = 'b'; bl = 'a=1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b=2';#rs = BLOB_PARAM(s, bl);##ri = POSITION('b=' IN bl);
S#KEY_SERIES#1#s = 'z0121234';#ri = KEY_SERIES(s);##
S#FIXED_PASSWORD#1#s = 'any text';#rs = FIXED_PASSWORD(s);##
S#LOG_ERROR#10#s = 'bench: tariff 12 has no price';#ri = LOG_ERROR(s);##
L#ATTR_KIND#2#s = LPAD('', 32000, 'USECASH');#ri = ATTR_KIND(s);##
L#STR_LENGTH#2#s = LPAD('', 32000, 'Hello, World ');#ri = STR_LENGTH(s);#ri = IB_STRLEN_L(s);#ri = CHAR_LENGTH(s);
L#SUB_STR#2#s = LPAD('', 32000, 'Hello, World '); a = 31000; b = 100;#rs = SUB_STR(s, a, b);#rs = IB_SUBSTR_L(s, a, a + b - 1);#rs = SUBSTRING(s FROM a FOR b);
L#STRIP_PREFIX#10#s = LPAD('', 32000, 'Hello, World '); p = 'Hello, '; a = CHAR_LENGTH(p) + 1; b = 32767;#rs = STRIP_PREFIX(s, p);#rs = IB_SUBSTR_L(s, a, b);#rs = IIF(s STARTING WITH p, SUBSTRING(s FROM CHAR_LENGTH(p) + 1), s);
L#TO_UPPER#10#s = LPAD('', 32000, 'Hello, World ' || X'CFF0E8E2E5F2' || ' ');#rs = TO_UPPER(s);##rs = UPPER(s);
L#TO_LOWER#10#s = LPAD('', 32000, 'Hello, World ' || X'CFF0E8E2E5F2' || ' ');#rs = TO_LOWER(s);#rs = IB_LOWER_L(s);#rs = LOWER(s);
L#KOI8_TO_WIN1251#10#s = LPAD('', 32000, 'Hello, World ' || X'F0D2C9D7C5D4' || ' ');#rs = KOI8_TO_WIN1251(s);##rs = CAST(CAST(CAST(s AS VARCHAR(32765) CHARACTER SET OCTETS) AS VARCHAR(32765) CHARACTER SET KOI8U) AS VARCHAR(32765) CHARACTER SET WIN1251);
L#WIN1251_TO_KOI8#10#s = LPAD('', 32000, 'Hello, World ' || X'CFF0E8E2E5F2' || ' ');#rs = WIN1251_TO_KOI8(s);##rs = CAST(CAST(CAST(s AS VARCHAR(32765) CHARACTER SET OCTETS) AS VARCHAR(32765) CHARACTER SET WIN1251) AS VARCHAR(32765) CHARACTER SET KOI8U);
L#LIST_ITEM#10#s = LPAD('', 31990, 'cash, card , "bank, transfer", ') || ', last'; a = 3000;#rs = LIST_ITEM(s, a);##
L#IN_LIST#10#s = 'cheque'; p = LPAD('', 32000, 'cash, card, ');#ri = IN_LIST(s, p);##ri = POSITION(s IN p);
L#IN_NUMBER_LIST#10#s = LPAD('', 32000, '1,5-7,10,'); a = 8;#ri = IN_NUMBER_LIST(s, a);##
L#KEY_SERIES#2#s = LPAD('', 32000, 'z0121234');#ri = KEY_SERIES(s);##
L#FIXED_PASSWORD#2#s = LPAD('', 32000, 'any text');#rs = FIXED_PASSWORD(s);##
CASES
)
# Kind X: side measurements, libvelmo (as written, no prefix added) against
# another reference than the floor, given in the ib_udf field; 32,765-byte
# variables.
cases+=$'\n'"X#BLOB_PARAM against an empty UDF that reads the BLOB#1#s = 'b'; bl = 'a=1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b=2';#rs = BLOB_PARAM(s, bl);#rs = X_READ_BLOB(s, bl);#"
cases+=$'\n'"X#STRIP_PREFIX, 32,000 bytes, prefix CSTRING(255), against ib_udf substr#10#s = LPAD('', 32000, 'Hello, World '); p = 'Hello, '; a = CHAR_LENGTH(p) + 1; b = 32767;#rs = X_STRIP_PREFIX(s, p);#rs = IB_SUBSTR_L(s, a, b);#"
for n in $sizes; do
  cases+=$'\n'"Z#argument CSTRING($n)#4#s = 'tariff';#ri = S_ARG_$n(s);##"
  cases+=$'\n'"Z#FREE_IT result CSTRING($n)#4#a = 1;#rs = S_RES_$n(a);##"
  cases+=$'\n'"Z#in place CSTRING($n)#4#s = 'tariff';#rs = S_INP_$n(s);##"
done

# One EXECUTE BLOCK per case. It runs ROUNDS rounds; in each, the empty loop
# and every variant take CALLS/ROUNDS calls one after the other, in turn
# forwards and backwards (so a slow stretch of time falls on both sides of a
# comparison), and SUSPEND gives one line: kind label calls round ns...
loop() {  # NAME STATEMENT: a timed loop whose time lands in variable NAME
  if [ -z "$2" ]; then echo "    $1 = -1;"; return; fi
  cat <<SQL
    i = 0; $clock t0 = t;
    WHILE (i < n) DO BEGIN $2 i = i + 1; END
    $clock $1 = t - t0;
SQL
}
block() {  # KIND LABEL DIVISOR SETUP VELMO IBUDF BUILTIN
  local kind=$1 label=$2 per=$(( calls / $3 / rounds )) width=1024 pre= fpre=F_ lfloor velmo=
  local ibudf=$6 builtin=$7
  [ "$per" -ge 1 ] || per=1
  case $kind in
    L) width=32765 pre=L_ fpre=LF_ ;;
    X) width=32765 ;;
  esac
  case $kind in
    Z) lfloor=$5 ;;
    X) lfloor=$6 velmo=$5 ibudf= ;;  # the reference stands in the floor's column
    *) lfloor=$(prefixed "$fpre" "$5"); velmo=$(prefixed "$pre" "$5") ;;
  esac
  local forward backward
  forward="$(loop e "ri = a;")
$(loop f "$lfloor")
$(loop v "$velmo")
$(loop ib "$ibudf")
$(loop bi "$builtin")"
  backward="$(loop bi "$builtin")
$(loop ib "$ibudf")
$(loop v "$velmo")
$(loop f "$lfloor")
$(loop e "ri = a;")"
  cat <<SQL
EXECUTE BLOCK RETURNS (line VARCHAR(300)) AS
  DECLARE n INTEGER = $per; DECLARE i INTEGER; DECLARE r INTEGER = 0;
  DECLARE t BIGINT; DECLARE t0 BIGINT; DECLARE clk VARCHAR(64);
  DECLARE e BIGINT; DECLARE f BIGINT; DECLARE v BIGINT; DECLARE ib BIGINT; DECLARE bi BIGINT;
  DECLARE a INTEGER; DECLARE b INTEGER; DECLARE c INTEGER; DECLARE x DOUBLE PRECISION;
  DECLARE t1 TIMESTAMP; DECLARE t2 TIMESTAMP; DECLARE bl BLOB SUB_TYPE TEXT;
  DECLARE s VARCHAR($width); DECLARE p VARCHAR($width);
  DECLARE ri INTEGER; DECLARE rd DOUBLE PRECISION; DECLARE rn NUMERIC(18, 4); DECLARE rs VARCHAR($width);
BEGIN
  $4
  WHILE (r < $rounds) DO BEGIN
  IF (MOD(r, 2) = 0) THEN BEGIN
$forward
  END ELSE BEGIN
$backward
  END
  line = '$kind|$label|' || n || '|' || r || '|' || e || '|' || f || '|' || v || '|' || ib || '|' || bi;
  SUSPEND;
  r = r + 1;
  END
END^
SQL
}
{
  echo "SET HEADING OFF; SET BAIL ON; SET TERM ^;"
  while IFS='#' read -r kind label div setup velmo ibudf builtin; do
    if [ -n "${VELMO_BENCH_ONLY:-}" ] && [[ $label != control* ]] &&
       ! grep -Eq -- "$VELMO_BENCH_ONLY" <<< "$kind#$label"; then
      continue
    fi
    block "$kind" "$label" "$div" "$setup" "$velmo" "$ibudf" "$builtin"
  done <<< "$cases"
  echo "SET TERM ;^"
} > "$work/bench.sql"

echo "libvelmo: $lib"
echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) processors; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "clock: $clock_kind"
echo "$calls calls per function on short inputs (fewer where the calls column says so), in $rounds rounds"
start=$(date +%s)
(cd "$work" && timeout -k 5 3600 "$work/bin/isql-fb" -q "$work/bench.fdb" -i "$work/bench.sql") |
  grep -E '^[SLXZ]\|' | sed 's/ *$//' > "$work/raw"
[ -z "${VELMO_BENCH_OUT:-}" ] || cp "$work/raw" "$VELMO_BENCH_OUT"
echo "wall time: $(( $(date +%s) - start )) s"
echo

# ---- Report -------------------------------------------------------------------
# Each loop's fastest round (noise from other processes only ever adds time),
# minus the empty loop's fastest round, per call. Ratios: libvelmo / floor,
# target at most 1.05 on short inputs and 1.5 on long ones; libvelmo /
# ib_udf, target at most 1. The built-in is shown for scale.
awk -F'|' -v rounds="$rounds" '
  function m(a, b) { return (a == "" || b < a) ? b : a }
  {
    k = $1 "|" $2
    if (!(k in n)) order[++cnt] = k
    if ($2 ~ /^control/) control[k] = 1
    n[k] = $3; rc[k]++
    for (c = 5; c <= 9; c++) best[k, c] = ($(c) < 0) ? -1 : m(best[k, c], $(c))
  }
  END {
    # The control rows compare the floor with itself: how far their ratio
    # is from 1 is the noise of this run, below which nothing is told apart.
    noise = 0
    for (k in control) {
      d = (best[k, 7] - best[k, 5]) / (best[k, 6] - best[k, 5]) - 1
      if (d < 0) d = -d
      if (d > noise) noise = d
    }
    for (i = 1; i <= cnt; i++) {
      k = order[i]; split(k, kl, "|"); kind = kl[1]; label = kl[2]
      calls = n[k] * rc[k]
      if (kind != last) {
        if (kind == "S") print "Short inputs (the demo'"'"'s values); us per call net of the empty loop"
        if (kind == "S") printf "Noise of this run (control rows, the floor against itself): %.1f%%\n", noise * 100
        if (kind == "L") print "\n32,000-byte strings through CSTRING(32767) declarations"
        if (kind == "X") print "\nSide measurements: libvelmo against another reference; us per call net of the empty loop"
        if (kind == "X") printf "%-72s %8s %9s %8s %8s\n", "measurement", "calls", "reference", "libvelmo", "ratio"
        if (kind == "Z") print "\nDeclared size, on the floor library with a 6-byte text; us per call net of the empty loop"
        if (kind == "Z") printf "%-28s %8s %8s\n", "declaration", "calls", "floor"
        if (kind == "S" || kind == "L")
          printf "%-18s %8s %8s %8s %8s %8s %8s %8s  %s\n", "function", "calls", "floor", "libvelmo", "x floor", "ib/fbudf", "x ib", "built-in", "target"
        last = kind
      }
      e = best[k, 5]
      f = (best[k, 6] - e) / n[k] / 1000
      if (kind == "Z") { printf "%-28s %8d %8.3f\n", label, calls, f; continue }
      if (kind == "X") {
        v = (best[k, 7] - e) / n[k] / 1000
        printf "%-72s %8d %9.3f %8.3f %8.3f\n", label, calls, f, v, (f > 0) ? v / f : 0
        continue
      }
      v = (best[k, 7] - e) / n[k] / 1000
      rf = (f > 0) ? v / f : 0
      ib = ""; rib = ""; bi = ""
      if (best[k, 8] >= 0) { ibv = (best[k, 8] - e) / n[k] / 1000; ib = sprintf("%8.3f", ibv); rib = (ibv > 0) ? v / ibv : 0 }
      if (best[k, 9] >= 0) bi = sprintf("%8.3f", (best[k, 9] - e) / n[k] / 1000)
      lim = (kind == "S") ? 1.05 : 1.5
      verdict = (rf <= lim) ? "met" : "MISSED"
      if (rib != "" && rib > 1 + noise) verdict = verdict ", SLOWER than ib/fbudf"
      else if (rib != "" && rib > 1) verdict = verdict ", same as ib/fbudf within noise"
      printf "%-18s %8d %8.3f %8.3f %8.3f %8s %8s %8s  x%.2f %s\n", label, calls, f, v, rf, ib, (rib == "" ? "" : sprintf("%8.3f", rib)), bi, lim, verdict
    }
  }' "$work/raw"
