#!/usr/bin/env bash
# In-engine benchmark of the 26 functions, both editions (not part of the tests).
#
# Usage: bash bench/engine/run.sh [CALLS [ROUNDS]]
#   CALLS   calls per function on short inputs (default 200000); more calls
#           give steadier figures (1000000: about 10 minutes)
#   ROUNDS  the calls of each function are made in this many rounds
#           (default 10), side by side with the same number of calls to the
#           floors and the others; each figure is the fastest round, so a
#           burst of load from other processes spoils a round, not the result.
# Environment: VELMO_BENCH_BUILD=build folder (default build-bench), configured
# with -DVELMO_BENCH=ON; the two editions and the two floors are built there
# first. VELMO_BENCH_OUT=file keeps the raw rows; VELMO_BENCH_ONLY=regex
# runs only the cases whose KIND#LABEL matches it (extended regex, e.g.
# 'L#(IN_LIST|KOI8)' ; kinds S, L, X, Z as below), with the control rows.
#
# Each function runs in a PSQL loop (EXECUTE BLOCK) in the embedded engine,
# next to the same loop calling, in the same block:
#   UDF floor  the same entry point of libvelmo_floor.so (bench/engine/floor.cpp),
#              which returns at once; declared by sql/velmo.sql itself with only
#              the SQL names and the module name changed, so it cannot drift;
#   UDF        the function of the UDF edition, libvelmo.so (sql/velmo.sql);
#   ib_udf     the nearest function of Firebird's ib_udf.so / fbudf.so, if any;
#   built-in   the nearest built-in SQL function, if any;
#   UDR floor  the same entry point of libvelmo_udr_floor.so
#              (bench/engine/udr_floor.cpp), an empty UDR function, declared by
#              sql/velmo_udr.sql with only the SQL names and the module changed;
#   UDR        the function of the UDR edition, libvelmo_udr.so (sql/velmo_udr.sql);
#   empty      the loop with a plain assignment, subtracted from all the others.
# Time is the CPU time of the engine's thread (clock_gettime of the thread's
# CPU clock, called from PSQL through the UDR floor's ThreadCpuNs), so time
# spent waiting for the processor while other processes run is not counted.
# The string functions run again on 32,000-byte strings, declared CSTRING(32767)
# in the UDF edition and VARCHAR(32765) in the UDR edition (CALLS/10 or CALLS/2
# calls). Side measurements compare a function with another reference than its
# floor: BLOB_PARAM of each edition with an empty function of the same edition
# that opens and reads its BLOB to the end (the server's share of the BLOB),
# in the UDR edition also with one that asks the BLOB's longest segment too;
# LOG_ERROR of each edition with one that opens a file beside the executable,
# appends a line as long and closes it (the system's share); STR_LENGTH of
# each edition on 32,000 bytes in a NONE variable against the same bytes in
# a WIN1251 one (the engine's check of a text changing set); and STRIP_PREFIX
# on 32,000 bytes with ib_udf's substr returning the same rest, the prefix
# declared CSTRING(255) so that the server prepares no 32,767-byte argument
# for it (substr takes two SMALLINTs there). A last section measures what the
# declared size of a text costs the server, on the two floors.
# VELMO_FB_CELL=fb3-x86_64, fb4-x86_64 or fb4-i386 runs it in that Firebird
# (scripts/fb_env.sh, as the tests' cells) instead of the host's Firebird 3
# i386, with a build of its architecture (default folder build-bench64 for
# x86-64); Firebird 4 bundles no ib_udf or fbudf, so their column stays empty
# there and the side measurement against ib_udf's substr is left out.
set -euo pipefail
calls=${1:-200000}
rounds=${2:-10}
top=$(cd "$(dirname "$0")/../.." && pwd)
cell=${VELMO_FB_CELL:-fb3-i386}
arch_args=() default_build=$top/build-bench
case $cell in
  fb3-i386) fbudf=/usr/lib/i386-linux-gnu/firebird/3.0/UDF ;;
  fb3-x86_64) fbudf=$(bash "$top/scripts/fb_roots.sh" --root "$cell")/usr/lib/x86_64-linux-gnu/firebird/3.0/UDF ;;
  *) fbudf= ;;
esac
case $cell in
  *-x86_64)
    read -ra arch_args < <(bash "$top/scripts/fb_roots.sh" --cmake-args)
    default_build=$top/build-bench64 ;;
esac

build=${VELMO_BENCH_BUILD:-$default_build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMO_BENCH=ON "${arch_args[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmo velmo_udr velmo_floor velmo_udr_floor >/dev/null
build=$(realpath "$build")

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-engine-bench.XXXXXX")
[ -n "${VELMO_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
source "$top/tests/sql/firebird_env.sh"
firebird_env "$work" "$build/libvelmo.so" "$build/libvelmo_udr.so"
cp "$build/bench/libvelmo_floor.so" "$work/udf/"
cp "$build/bench/libvelmo_udr_floor.so" "$work/udr/"
# Firebird's own UDF folder is allowed too.
sed -i -e "s|^UdfAccess = Restrict .*|UdfAccess = Restrict $work/udf${fbudf:+;$fbudf}|" \
  "$work/root/firebird.conf"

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
# The UDR edition under R_ names (the UDF edition keeps the plain ones), its
# floor (RF_), and both with every text VARCHAR(32765) (LR_, LRF_).
declare_udr() {  # PREFIX MODULE [SIZE]: sql/velmo_udr.sql renamed, optionally resized
  sed -e '/^-- velmo: already-declared check/,/^-- velmo: end of already-declared check/d' \
      -e "s/^CREATE FUNCTION \([A-Z0-9_]*\)/CREATE FUNCTION $1\1/" \
      -e "s/'velmo_udr!/'$2!/" \
      ${3:+-e "s/VARCHAR([0-9]*)/VARCHAR($3)/g"} "$top/sql/velmo_udr.sql"
}
[ "$(grep -c '^CREATE FUNCTION' "$top/sql/velmo_udr.sql")" = 26 ] ||
  { echo "expected 26 declarations in sql/velmo_udr.sql" >&2; exit 1; }
declare_udr R_ velmo_udr > "$work/udr.sql"
declare_udr RF_ velmo_udr_floor > "$work/udr_floor.sql"
declare_udr LR_ velmo_udr 32765 > "$work/udr_long.sql"
declare_udr LRF_ velmo_udr_floor 32765 > "$work/udr_long_floor.sql"
prefixed() { sed -E "s/\\b($alt)\\(/$1\\1(/g" <<< "$2"; }

cat > "$work/others.sql" <<'SQL'
/* Firebird's own UDFs, declared as its ib_udf.sql and fbudf.sql declare them,
   with the string sizes and character set of the libvelmo function they are
   compared with. */
DECLARE EXTERNAL FUNCTION IB_BIN_AND INTEGER, INTEGER RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IB_UDF_bin_and' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_BIN_OR INTEGER, INTEGER RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IB_UDF_bin_or' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_FLOOR DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'IB_UDF_floor' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_FRAC DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'IB_UDF_frac' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_STRLEN CSTRING(1024) CHARACTER SET WIN1251 RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_STRLEN_L CSTRING(32767) CHARACTER SET WIN1251 RETURNS INTEGER BY VALUE
  ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_SUBSTR CSTRING(1024) CHARACTER SET WIN1251, SMALLINT, SMALLINT
  RETURNS CSTRING(1024) CHARACTER SET WIN1251 FREE_IT ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_SUBSTR_L CSTRING(32767) CHARACTER SET WIN1251, SMALLINT, SMALLINT
  RETURNS CSTRING(32767) CHARACTER SET WIN1251 FREE_IT ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_LOWER CSTRING(1024) CHARACTER SET WIN1251 RETURNS CSTRING(1024) CHARACTER SET WIN1251 FREE_IT
  ENTRY_POINT 'IB_UDF_lower' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION IB_LOWER_L CSTRING(32767) CHARACTER SET WIN1251 RETURNS CSTRING(32767) CHARACTER SET WIN1251 FREE_IT
  ENTRY_POINT 'IB_UDF_lower' MODULE_NAME 'ib_udf';
DECLARE EXTERNAL FUNCTION FB_TRUNCATE NUMERIC(18) BY DESCRIPTOR, NUMERIC(18) BY DESCRIPTOR
  RETURNS PARAMETER 2 ENTRY_POINT 'fbtruncate' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION FB_ROUND NUMERIC(18, 4) BY DESCRIPTOR, NUMERIC(18, 4) BY DESCRIPTOR
  RETURNS PARAMETER 2 ENTRY_POINT 'fbround' MODULE_NAME 'fbudf';
DECLARE EXTERNAL FUNCTION FB_SDOW TIMESTAMP, VARCHAR(5) RETURNS PARAMETER 2
  ENTRY_POINT 'SDOW' MODULE_NAME 'fbudf';
SQL
# The side measurements (kind X below): in each edition an empty function
# that reads its BLOB to the end and one that appends a line to a file, with
# BLOB_PARAM's and LOG_ERROR's declarations; STRIP_PREFIX with its prefix
# declared CSTRING(255). And the clock.
cat >> "$work/others.sql" <<'SQL'
DECLARE EXTERNAL FUNCTION X_READ_BLOB CSTRING(255), BLOB RETURNS CSTRING(1024) FREE_IT
  ENTRY_POINT 'ReadBlobOnly' MODULE_NAME 'libvelmo_floor';
DECLARE EXTERNAL FUNCTION X_APPEND CSTRING(1024) CHARACTER SET WIN1251 RETURNS INTEGER BY VALUE
  ENTRY_POINT 'AppendOnly' MODULE_NAME 'libvelmo_floor';
CREATE FUNCTION X_UDR_READ_BLOB (PARAM_NAME VARCHAR(255), SETTINGS BLOB) RETURNS VARCHAR(1024)
  EXTERNAL NAME 'velmo_udr_floor!ReadBlobOnly' ENGINE UDR;
CREATE FUNCTION X_UDR_READ_BLOB_INFO (PARAM_NAME VARCHAR(255), SETTINGS BLOB) RETURNS VARCHAR(1024)
  EXTERNAL NAME 'velmo_udr_floor!ReadBlobAndInfo' ENGINE UDR;
CREATE FUNCTION X_UDR_APPEND (MESSAGE VARCHAR(1024) CHARACTER SET WIN1251) RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr_floor!AppendOnly' ENGINE UDR;
CREATE FUNCTION BENCH_CPU_NS () RETURNS BIGINT
  EXTERNAL NAME 'velmo_udr_floor!ThreadCpuNs' ENGINE UDR;
DECLARE EXTERNAL FUNCTION X_STRIP_PREFIX CSTRING(32767) CHARACTER SET WIN1251, CSTRING(255) CHARACTER SET WIN1251
  RETURNS CSTRING(32767) CHARACTER SET WIN1251 FREE_IT ENTRY_POINT 'GetPostfix' MODULE_NAME 'libvelmo';
SQL
# The declared-size study: one CSTRING(n) argument, one CSTRING(n) FREE_IT
# result, and an in-place CSTRING(n) RETURNS CSTRING(n), all on the UDF
# floor; the same with VARCHAR(n) CHARACTER SET NONE on the UDR floor
# (VARCHAR ends at 32765).
sizes="255 1024 4096 32767"
for n in $sizes; do
  v=$(( n > 32765 ? 32765 : n ))
  cat <<SQL
DECLARE EXTERNAL FUNCTION S_ARG_$n CSTRING($n) RETURNS INTEGER BY VALUE
  ENTRY_POINT 'StrLength' MODULE_NAME 'libvelmo_floor';
DECLARE EXTERNAL FUNCTION S_RES_$n INTEGER RETURNS CSTRING($n) FREE_IT
  ENTRY_POINT 'SubStr' MODULE_NAME 'libvelmo_floor';
DECLARE EXTERNAL FUNCTION S_INP_$n CSTRING($n) RETURNS CSTRING($n)
  ENTRY_POINT 'UpperCase' MODULE_NAME 'libvelmo_floor';
CREATE FUNCTION RS_ARG_$n (S VARCHAR($v) CHARACTER SET NONE) RETURNS INTEGER
  EXTERNAL NAME 'velmo_udr_floor!StrLength' ENGINE UDR;
CREATE FUNCTION RS_RES_$n (A INTEGER) RETURNS VARCHAR($v) CHARACTER SET NONE
  EXTERNAL NAME 'velmo_udr_floor!SubStr' ENGINE UDR;
CREATE FUNCTION RS_INP_$n (S VARCHAR($v) CHARACTER SET NONE) RETURNS VARCHAR($v) CHARACTER SET NONE
  EXTERNAL NAME 'velmo_udr_floor!UpperCase' ENGINE UDR;
SQL
done > "$work/sizes.sql"

cat > "$work/setup.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$work/bench.fdb' DEFAULT CHARACTER SET WIN1251;
INPUT '$top/sql/velmo.sql';
INPUT '$work/floor.sql';
INPUT '$work/long.sql';
INPUT '$work/long_floor.sql';
INPUT '$work/udr.sql';
INPUT '$work/udr_floor.sql';
INPUT '$work/udr_long.sql';
INPUT '$work/udr_long_floor.sql';
INPUT '$work/others.sql';
INPUT '$work/sizes.sql';
COMMIT;
SQL
(cd "$work" && "${ISQL[@]}" -i "$work/setup.sql")

# The clock: nanoseconds of CPU time of the engine's thread.
clock="t = BENCH_CPU_NS();"

# ---- Cases ----------------------------------------------------------------
# kind#label#calls divisor#setup#UDF statement#ib_udf statement#built-in statement
# The database's default character set and the variables' are WIN1251, the
# set most of the functions declare (the others take the default), so no
# text changes set on its way in or out: a UDR function's text argument in
# another set than its variable's is checked character by character by the
# engine on every call (a NONE text passed to a WIN1251 VARCHAR: about 1.4 ns
# a byte), which the UDF edition's CSTRING is not, and a result that changes
# set costs both editions a conversion; a side measurement shows the first.
# kind S: short inputs (the demo's), 1024-byte variables; kind L: 32,000-byte
# strings through the 32,767/32,765-byte declarations (L_ before each name);
# kind X: side measurements; kind Z: the declared-size study (floors only).
# The statement is written with the SQL names; the UDF floor's has F_ (LF_)
# before them, the UDR edition's R_ (LR_), the UDR floor's RF_ (LRF_). The
# two control rows call a floor in both its columns: their ratio shows how
# far the method itself is from 1 in this run. The calls divisor gives fewer
# calls to the slow cases.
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
# Kind M: the list functions on lists of about 4,096 bytes, the declared size
# of a list, through the plain declarations (4,096-byte variables): plain
# items, a third of them quoted, numbers and ranges; the item or key last in
# the list, or in none of its items (the whole list is read).
plain4k="LPAD('', 4080, 'cash, card, ') || 'last'"        # 681 items
quoted4k="LPAD('', 4061, 'cash, card , \"bank, transfer\", ') || 'last'"  # 394 items
numbers4k="LPAD('', 4086, '1,5-7,10,') || '20'"           # 1,363 items
cases+=$'\n'"M#LIST_ITEM plain last#10#s = $plain4k; a = 680;#rs = LIST_ITEM(s, a);##"
cases+=$'\n'"M#LIST_ITEM plain none#10#s = $plain4k; a = 5000;#rs = LIST_ITEM(s, a);##"
cases+=$'\n'"M#LIST_ITEM quoted last#10#s = $quoted4k; a = 393;#rs = LIST_ITEM(s, a);##"
cases+=$'\n'"M#LIST_ITEM quoted none#10#s = $quoted4k; a = 5000;#rs = LIST_ITEM(s, a);##"
cases+=$'\n'"M#IN_LIST plain last#10#s = 'last'; p = $plain4k;#ri = IN_LIST(s, p);##ri = POSITION(s IN p);"
cases+=$'\n'"M#IN_LIST plain none#10#s = 'cheque'; p = $plain4k;#ri = IN_LIST(s, p);##ri = POSITION(s IN p);"
cases+=$'\n'"M#IN_LIST quoted last#10#s = 'last'; p = $quoted4k;#ri = IN_LIST(s, p);##ri = POSITION(s IN p);"
cases+=$'\n'"M#IN_LIST quoted none#10#s = 'cheque'; p = $quoted4k;#ri = IN_LIST(s, p);##ri = POSITION(s IN p);"
cases+=$'\n'"M#IN_NUMBER_LIST last#10#s = $numbers4k; a = 20;#ri = IN_NUMBER_LIST(s, a);##"
cases+=$'\n'"M#IN_NUMBER_LIST none#10#s = $numbers4k; a = 8;#ri = IN_NUMBER_LIST(s, a);##"
# Kind X: side measurements, a function as written (no prefix added) in the
# UDF column against another reference than its floor in the floor column,
# given in the ib_udf field; 32,765-byte variables.
blob_setup="s = 'b'; bl = 'a=1' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b=2';"
log_setup="s = 'bench: tariff 12 has no price';"
cases+=$'\n'"X#BLOB_PARAM, UDF, against an empty UDF that reads the BLOB#1#$blob_setup#rs = BLOB_PARAM(s, bl);#rs = X_READ_BLOB(s, bl);#"
cases+=$'\n'"X#BLOB_PARAM, UDR, against an empty UDR function that reads the BLOB#1#$blob_setup#rs = R_BLOB_PARAM(s, bl);#rs = X_UDR_READ_BLOB(s, bl);#"
cases+=$'\n'"X#BLOB_PARAM, UDR, against one that also asks the longest segment#1#$blob_setup#rs = R_BLOB_PARAM(s, bl);#rs = X_UDR_READ_BLOB_INFO(s, bl);#"
cases+=$'\n'"X#LOG_ERROR, UDF, against an empty UDF that appends a line to a file#10#$log_setup#ri = LOG_ERROR(s);#ri = X_APPEND(s);#"
cases+=$'\n'"X#LOG_ERROR, UDR, against an empty UDR function that appends a line#10#$log_setup#ri = R_LOG_ERROR(s);#ri = X_UDR_APPEND(s);#"
long_setup="s = LPAD('', 32000, 'Hello, World ');"
cases+=$'\n'"X#STR_LENGTH, UDF, 32,000 bytes, NONE variable, against a WIN1251 one#2#$long_setup#ri = L_STR_LENGTH(sn);#ri = L_STR_LENGTH(s);#"
cases+=$'\n'"X#STR_LENGTH, UDR, 32,000 bytes, NONE variable, against a WIN1251 one#2#$long_setup#ri = LR_STR_LENGTH(sn);#ri = LR_STR_LENGTH(s);#"
cases+=$'\n'"X#STRIP_PREFIX, 32,000 bytes, prefix CSTRING(255), against ib_udf substr#10#s = LPAD('', 32000, 'Hello, World '); p = 'Hello, '; a = CHAR_LENGTH(p) + 1; b = 32767;#rs = X_STRIP_PREFIX(s, p);#rs = IB_SUBSTR_L(s, a, b);#"
# Kind Z: the UDF floor's statement in the UDF field, the UDR floor's in the
# ib_udf field.
for n in $sizes; do
  cases+=$'\n'"Z#argument $n#4#s = 'tariff';#ri = S_ARG_$n(s);#ri = RS_ARG_$n(s);#"
  cases+=$'\n'"Z#new result $n#4#a = 1;#rs = S_RES_$n(a);#rs = RS_RES_$n(a);#"
  cases+=$'\n'"Z#in place $n#4#s = 'tariff';#rs = S_INP_$n(s);#rs = RS_INP_$n(s);#"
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
block() {  # KIND LABEL DIVISOR SETUP STATEMENT IBUDF BUILTIN
  local kind=$1 label=$2 per=$(( calls / $3 / rounds )) width=1024
  local ibudf=$6 builtin=$7 ffloor udf ufloor= udr=
  [ "$per" -ge 1 ] || per=1
  case $kind in
    S) ffloor=$(prefixed F_ "$5") udf=$5 ufloor=$(prefixed RF_ "$5") udr=$(prefixed R_ "$5") ;;
    M) width=4096 ffloor=$(prefixed F_ "$5") udf=$5 ufloor=$(prefixed RF_ "$5") udr=$(prefixed R_ "$5") ;;
    L) width=32765 ffloor=$(prefixed LF_ "$5") udf=$(prefixed L_ "$5")
       ufloor=$(prefixed LRF_ "$5") udr=$(prefixed LR_ "$5") ;;
    X) width=32765 ffloor=$6 udf=$5 ibudf= ;;  # the reference stands in the floor's column
    Z) ffloor=$5 udf= ufloor=$6 ibudf= ;;
  esac
  # The control rows: the UDR floor against itself, too.
  if [[ $label == control* ]]; then ufloor=$(sed -E 's/\bF_/RF_/g' <<< "$5") udr=$ufloor; fi
  local forward backward
  forward="$(loop e "ri = a;")
$(loop f "$ffloor")
$(loop v "$udf")
$(loop ib "$ibudf")
$(loop bi "$builtin")
$(loop uf "$ufloor")
$(loop u "$udr")"
  backward="$(loop u "$udr")
$(loop uf "$ufloor")
$(loop bi "$builtin")
$(loop ib "$ibudf")
$(loop v "$udf")
$(loop f "$ffloor")
$(loop e "ri = a;")"
  cat <<SQL
EXECUTE BLOCK RETURNS (line VARCHAR(300)) AS
  DECLARE n INTEGER = $per; DECLARE i INTEGER; DECLARE r INTEGER = 0;
  DECLARE t BIGINT; DECLARE t0 BIGINT;
  DECLARE e BIGINT; DECLARE f BIGINT; DECLARE v BIGINT; DECLARE ib BIGINT; DECLARE bi BIGINT;
  DECLARE uf BIGINT; DECLARE u BIGINT;
  DECLARE a INTEGER; DECLARE b INTEGER; DECLARE c INTEGER; DECLARE x DOUBLE PRECISION;
  DECLARE t1 TIMESTAMP; DECLARE t2 TIMESTAMP; DECLARE bl BLOB SUB_TYPE TEXT;
  DECLARE s VARCHAR($width) CHARACTER SET WIN1251; DECLARE p VARCHAR($width) CHARACTER SET WIN1251;
  DECLARE sn VARCHAR($width) CHARACTER SET NONE;
  DECLARE ri INTEGER; DECLARE rd DOUBLE PRECISION; DECLARE rn NUMERIC(18, 4);
  DECLARE rs VARCHAR($width) CHARACTER SET WIN1251;
BEGIN
  $4
  sn = s;
  WHILE (r < $rounds) DO BEGIN
  IF (MOD(r, 2) = 0) THEN BEGIN
$forward
  END ELSE BEGIN
$backward
  END
  line = '$kind|$label|' || n || '|' || r || '|' || e || '|' || f || '|' || v || '|' || ib || '|' || bi
         || '|' || uf || '|' || u;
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
    if [ -z "$fbudf" ] && [[ $ibudf =~ (IB|FB)_ ]]; then
      [ "$kind" != X ] || continue  # measured against ib_udf's function
      ibudf=
    fi
    block "$kind" "$label" "$div" "$setup" "$velmo" "$ibudf" "$builtin"
  done <<< "$cases"
  echo "SET TERM ;^"
} > "$work/bench.sql"

echo "firebird: $cell"
echo "build: $build (libvelmo.so, libvelmo_udr.so, bench/libvelmo_floor.so, bench/libvelmo_udr_floor.so)"
echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) processors; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "clock: CPU time of the engine's thread"
echo "$calls calls per function on short inputs (fewer where the calls column says so), in $rounds rounds"
start=$(date +%s)
(cd "$work" && timeout -k 5 3600 "${FB_ISQL[@]}" -q "$work/bench.fdb" -i "$work/bench.sql") |
  grep -E '^[SLMXZ]\|' | sed 's/ *$//' > "$work/raw"
[ -z "${VELMO_BENCH_OUT:-}" ] || cp "$work/raw" "$VELMO_BENCH_OUT"
echo "wall time: $(( $(date +%s) - start )) s"
echo

# ---- Report -------------------------------------------------------------------
# Each loop's fastest round (noise from other processes only ever adds time),
# minus the empty loop's fastest round, in nanoseconds per call. Targets:
#   UDF edition: at most 1.05 x its floor on short inputs and 1.5 x on
#     32,000-byte strings; not slower than the ib_udf/fbudf function.
#   UDR edition: at most 1.10 x its floor and 0.35 x the UDF edition on
#     short inputs; on 32,000-byte strings not slower than the UDF edition.
# The built-in is shown for scale.
awk -F'|' '
  function m(a, b) { return (a == "" || b < a) ? b : a }
  function ns(k, c) { return (best[k, c] - best[k, 5]) / n[k] }
  function ratio(a, b) { return (b > 0) ? a / b : 0 }
  function absdiff1(r) { return (r > 1) ? r - 1 : 1 - r }
  {
    k = $1 "|" $2
    if (!(k in n)) order[++cnt] = k
    if ($2 ~ /^control/) control[k] = 1
    n[k] = $3; rc[k]++
    for (c = 5; c <= 11; c++) best[k, c] = ($(c) < 0) ? -1 : m(best[k, c], $(c))
  }
  END {
    # The control rows compare a floor with itself: how far their ratio is
    # from 1 is the noise of this run, below which nothing is told apart.
    noise_udf = 0; noise_udr = 0
    for (k in control) {
      d = absdiff1(ratio(ns(k, 7), ns(k, 6))); if (d > noise_udf) noise_udf = d
      d = absdiff1(ratio(ns(k, 11), ns(k, 10))); if (d > noise_udr) noise_udr = d
    }
    fmt = "%-18s %7s %6s %6s %6s %6s %5s %6s %6s %6s %5s %6s  %-14s %s\n"
    for (i = 1; i <= cnt; i++) {
      k = order[i]; split(k, kl, "|"); kind = kl[1]; label = kl[2]
      calls = n[k] * rc[k]
      if (kind != last) {
        if (kind == "S") {
          print "Short inputs (the demo'"'"'s values); ns per call net of the empty loop"
          printf "Noise of this run (control rows, a floor against itself): UDF %.1f%%, UDR %.1f%%\n", noise_udf * 100, noise_udr * 100
        }
        if (kind == "L") print "\n32,000-byte strings through CSTRING(32767) / VARCHAR(32765) declarations"
        if (kind == "M") print "\n4,096-byte lists through the declared CSTRING(4096) / VARCHAR(4096); targets x1.2 the UDF floor, x1.5 the UDR floor"
        if (kind == "S" || kind == "L" || kind == "M") {
          printf fmt, "", "", "UDF", "", "x UDF", "ib/", "x ib", "UDR", "", "x UDR", "x", "built-", "UDF", "UDR"
          printf fmt, "function", "calls", "floor", "UDF", "floor", "fbudf", "", "floor", "UDR", "floor", "UDF", "in", "target", "target"
        }
        if (kind == "X") {
          print "\nSide measurements: a function against another reference; ns per call net of the empty loop"
          printf "%-72s %7s %9s %8s %6s\n", "measurement", "calls", "reference", "function", "ratio"
        }
        if (kind == "Z") {
          print "\nDeclared size of a text (UDF: CSTRING(n), UDR: VARCHAR(n), 32765 at most), a 6-byte text, on the floors; ns per call"
          printf "%-20s %7s %9s %9s\n", "declaration", "calls", "UDF floor", "UDR floor"
        }
        last = kind
      }
      if (kind == "Z") { printf "%-20s %7d %9.0f %9.0f\n", label, calls, ns(k, 6), ns(k, 10); continue }
      if (kind == "X") {
        printf "%-72s %7d %9.0f %8.0f %6.3f\n", label, calls, ns(k, 6), ns(k, 7), ratio(ns(k, 7), ns(k, 6))
        continue
      }
      ff = ns(k, 6); fv = ns(k, 7); uf = ns(k, 10); uv = ns(k, 11)
      rf = ratio(fv, ff); ruf = ratio(uv, uf); rud = ratio(uv, fv)
      ib = ""; rib = ""; bi = ""; xud = ""; t_udf = ""; t_udr = ""
      if (best[k, 8] >= 0) { ibv = ns(k, 8); ib = sprintf("%.0f", ibv); rib = sprintf("%.3f", ratio(fv, ibv)) }
      if (best[k, 9] >= 0) bi = sprintf("%.0f", ns(k, 9))
      if (label !~ /^control/) {
        xud = sprintf("%.3f", rud)
        lim = (kind == "S") ? 1.05 : (kind == "M") ? 1.2 : 1.5
        t_udf = (rf <= lim) ? "met" : "MISSED x" lim
        if (rib != "" && rib + 0 > 1 + noise_udf) t_udf = t_udf ", >ib"
        if (kind == "S") {
          t_udr = (ruf <= 1.10) ? "met" : "MISSED x1.10"
          if (rud > 0.35) t_udr = t_udr ((t_udr == "met") ? "" : ",") " MISSED 0.35 UDF"
          sub(/^met /, "", t_udr)
        } else if (kind == "M") {
          t_udr = (ruf <= 1.5) ? "met" : "MISSED x1.5"
        } else {
          t_udr = (rud <= 1) ? "met" : (rud <= 1 + noise_udr) ? "within noise" : "MISSED: slower than UDF"
        }
      }
      printf fmt, label, calls, sprintf("%.0f", ff), sprintf("%.0f", fv), sprintf("%.3f", rf), ib, \
             (rib == "" ? "" : sprintf("%.2f", rib)), sprintf("%.0f", uf), sprintf("%.0f", uv), \
             sprintf("%.3f", ruf), xud, bi, t_udf, t_udr
    }
  }' "$work/raw"
