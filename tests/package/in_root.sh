#!/usr/bin/env bash
# The packages' life on a Debian 12 root (i386 or amd64, as the packages are)
# with firebird3.0-server, run by
# package_test.sh inside private mount, PID and network namespaces: the
# server listens on its packaged address (localhost, port 3050) on a loopback
# of its own, every process started here ends with the namespace, and the
# mounts vanish with it.
#
# The UDF edition (libvelmo-udf) is installed, declared, called and
# reinstalled; then the UDR edition (libvelmo-udr) beside it: a new database
# declared with velmo_udr.sql, and the UDF edition's database switched in
# place with velmo_udf_to_udr.sql. The UDF package goes first (the switched
# database keeps answering and logging), then the UDR package, each removed
# and purged.
#
# Usage: in_root.sh ROOT UDF_DEB UDR_DEB SQL_SCRIPTS...
#   ROOT         a throwaway copy of the Debian root
#   UDF_DEB      the UDF edition's package, as a path inside ROOT
#   UDR_DEB      the UDR edition's package, as a path inside ROOT
#   SQL_SCRIPTS  the names of the scripts in sql/, each of which one of the
#                packages must ship
set -uo pipefail
R=$1
deb=$2
udr_deb=$3
shift 3
sql_scripts=("$@")

fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }

# The server's folders are under the root's multiarch folder.
root_arch=$(chroot "$R" dpkg --print-architecture) || fail "no dpkg in the root"
case $root_arch in
  i386) triplet=i386-linux-gnu ;;
  amd64) triplet=x86_64-linux-gnu ;;
  *) fail "no multiarch folder known for the root's architecture $root_arch" ;;
esac
fb=/usr/lib/$triplet/firebird/3.0

pkg=libvelmo-udf
share=/usr/share/$pkg
udf=$fb/UDF
udr_pkg=libvelmo-udr
udr_share=/usr/share/$udr_pkg
# Where the packaged server's UDR engine loads modules from: the path of its
# UDR_config in plugins.conf, $(dir_plugins)/udr.
udr=$fb/plugins/udr
conf=/etc/firebird/3.0/firebird.conf
link=/usr/sbin/dbErrors.log
log=/var/log/firebird/dbErrors.log
db=localhost:/var/lib/firebird/3.0/data/billing.fdb
udr_db=localhost:/var/lib/firebird/3.0/data/billing_udr.fdb

mount -t proc proc "$R/proc" || fail "cannot mount /proc in the root"

# A command inside the root with a clean environment.
inroot() { chroot "$R" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root "$@"; }
inroot ip link set lo up || fail "cannot bring up the loopback interface"

# isql-fb as the README shows it: SYSDBA with the password Debian keeps in
# /etc/firebird/3.0/SYSDBA.password, over TCP to localhost.
isql() {
  inroot sh -c '. /etc/firebird/3.0/SYSDBA.password && exec timeout -k 5 120 isql-fb -q -user "$ISC_USER" -password "$ISC_PASSWORD" "$@"' isql "$@"
}

# The init script returns once the guardian runs; the server listens a moment
# later. Port 3050 (0BEA) in state LISTEN (0A), in this network namespace.
wait_listening() {
  for _ in $(seq 100); do
    grep -q ':0BEA [0-9A-F:]* 0A ' /proc/net/tcp6 /proc/net/tcp 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the server does not listen on port 3050"
}

service() { inroot /etc/init.d/firebird3.0 "$1" >/dev/null 2>&1 || fail "service firebird3.0 $1"; }

# ---- A running packaged server, as the DBA has it --------------------------
service start
wait_listening
server_pid=$(inroot pidof /usr/sbin/firebird) || fail "no /usr/sbin/firebird process"
server_user=$(inroot stat -c %U "/proc/$server_pid")
[ "$server_user" = firebird ] || fail "the server runs as '$server_user', not firebird"
[ "$(inroot readlink "/proc/$server_pid/exe")" = /usr/sbin/firebird ] || fail "the server's executable is not /usr/sbin/firebird"
ok "the packaged server runs as firebird from /usr/sbin/firebird"

# ---- Install ------------------------------------------------------------------
out=$(inroot dpkg -i "$deb" 2>&1) || { echo "$out"; fail "dpkg -i"; }
echo "$out" | sed 's/^/    /'
grep -q "linked $link -> $log" <<<"$out" || fail "the postinst did not link $link"
grep -q "ok: user firebird can write $log" <<<"$out" || fail "the postinst did not confirm the log is writable"
grep -q "has 'UdfAccess = None'" <<<"$out" || fail "the postinst did not report UdfAccess = None"
ok "the postinst set up the log and reported the packaged UdfAccess = None"

[ -f "$R$udf/libvelmo.so" ] || fail "no $udf/libvelmo.so"
for s in velmo.sql velmo_upgrade.sql velmo_drop.sql velmo_dependents.sql; do
  [ -f "$R$share/$s" ] || fail "sql/$s is not in $share"
done
[ "$(readlink "$R$link")" = "$log" ] || fail "$link is not a link to $log"
[ "$(inroot stat -c '%U:%G %a' "$log")" = "firebird:firebird 640" ] ||
  fail "$log is $(inroot stat -c '%U:%G %a' "$log"), not firebird:firebird 640"
[ -z "$(find "$R/usr" -name dbErrors.log -type f)" ] || fail "a regular dbErrors.log under /usr"
ok "library in $udf, $(ls "$R$share"/*.sql | wc -l) SQL scripts in $share, $link -> $log (firebird:firebird 640)"

# ---- Enable UDFs as the README says, restart, declare, call ----------------
sed -i 's/^UdfAccess = None$/UdfAccess = Restrict UDF/' "$R$conf"
grep -qx 'UdfAccess = Restrict UDF' "$R$conf" || fail "could not set UdfAccess in $conf"
# The check as the README has the DBA run it, with no options: it finds this
# server's UDF folder on its own.
out=$(inroot sh "$share/check-udf-access.sh" 2>&1) || { echo "$out"; fail "check-udf-access.sh refuses Restrict UDF"; }
grep -qF "may load libvelmo from $udf " <<<"$out" || { echo "$out"; fail "check-udf-access.sh did not find $udf"; }
service restart
wait_listening

# A new database with the functions declared by SCRIPT, all over TCP; the
# script must say nothing.
create_declared() {  # DATABASE SCRIPT
  local out status
  out=$(echo "CREATE DATABASE '$1';" | isql 2>&1) || { echo "$out"; fail "CREATE DATABASE over TCP"; }
  out=$(isql -i "$2" "$1" 2>&1)
  status=$?
  if [ $status -ne 0 ] || [ -n "$out" ]; then
    echo "$out"
    fail "$2 over TCP (exit status $status)"
  fi
}
create_declared "$db" "$share/velmo.sql"
ok "declared the functions over TCP with $share/velmo.sql"

expected=$(cat "$R/tmp/calls.expected")
got=$(isql -i /tmp/calls.sql "$db" 2>&1)
if [ "$got" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$got") | sed 's/^/    /'
  fail "the calls through the server"
fi
ok "the calls through the server give the expected answers"

line_re='^[0-9]{2}\.[0-9]{2}\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}:velmo package test: '
grep -Eqx "${line_re}first line" "$R$log" || { cat "$R$log"; fail "the LOG_ERROR line is not in $log"; }
ok "the LOG_ERROR line landed in $log through $link"

# ---- Reinstall (an upgrade keeps the link and the log) ---------------------
out=$(inroot dpkg -i "$deb" 2>&1) || { echo "$out"; fail "dpkg -i again"; }
grep -q "restart the server" <<<"$out" || fail "no restart notice on upgrade"
! grep -q "UdfAccess" <<<"$out" || fail "the postinst still complains about UdfAccess = Restrict UDF"
[ "$(readlink "$R$link")" = "$log" ] || fail "the link is gone after an upgrade"
service restart
wait_listening
got=$(echo "SET LIST ON; SELECT LOG_ERROR('velmo package test: after upgrade') AS l FROM RDB\$DATABASE;" |
      isql "$db" 2>&1)
grep -Eq '^L +0$' <<<"$got" || { echo "$got"; fail "LOG_ERROR after the upgrade"; }
grep -Eqx "${line_re}first line" "$R$log" && grep -Eqx "${line_re}after upgrade" "$R$log" ||
  { cat "$R$log"; fail "the log after the upgrade"; }
ok "reinstalled: link and log kept, the new line appended"

# ---- The UDR edition beside it ---------------------------------------------
out=$(inroot dpkg -i "$udr_deb" 2>&1) || { echo "$out"; fail "dpkg -i $udr_pkg"; }
echo "$out" | sed 's/^/    /'
grep -q "ok: user firebird can write $log" <<<"$out" || fail "the UDR postinst did not confirm the log is writable"
! grep -q "UdfAccess" <<<"$out" || fail "the UDR postinst speaks of UdfAccess, which the UDR engine ignores"
grep -q "$udr_share/velmo_udr.sql" <<<"$out" && grep -q "$udr_share/velmo_udf_to_udr.sql" <<<"$out" ||
  fail "the UDR postinst does not name velmo_udr.sql and velmo_udf_to_udr.sql"
[ -f "$R$udr/libvelmo_udr.so" ] || fail "no $udr/libvelmo_udr.so"
[ -f "$R$udf/libvelmo.so" ] || fail "installing $udr_pkg took $udf/libvelmo.so away"
for s in velmo_udr.sql velmo_udf_to_udr.sql velmo_drop.sql velmo_dependents.sql; do
  [ -f "$R$udr_share/$s" ] || fail "sql/$s is not in $udr_share"
done
for s in "${sql_scripts[@]}"; do
  [ -f "$R$share/$s" ] || [ -f "$R$udr_share/$s" ] || fail "sql/$s is in neither package"
done
[ "$(readlink "$R$link")" = "$log" ] || fail "$link is not a link to $log after installing $udr_pkg"
ok "UDR module in $udr beside the UDF package, $(ls "$R$udr_share"/*.sql | wc -l) SQL scripts in $udr_share"

# A new database declared with velmo_udr.sql over TCP; the module is loaded as
# the declarations are made, with no restart and UdfAccess as it is.
create_declared "$udr_db" "$udr_share/velmo_udr.sql"
udr_count() {
  echo "SET LIST ON; SELECT COUNT(*) AS n FROM RDB\$FUNCTIONS WHERE RDB\$ENGINE_NAME = 'UDR' AND RDB\$ENTRYPOINT STARTING WITH 'velmo_udr!';" |
    isql "$1" 2>&1 | sed -nE 's/^N +//p'
}
[ "$(udr_count "$udr_db")" = 26 ] || fail "velmo_udr.sql did not declare 26 UDR functions"
ok "declared the functions over TCP with $udr_share/velmo_udr.sql"

# The same calls, with a LOG_ERROR line of its own.
calls_as() {  # DATABASE LOG_MESSAGE
  sed "s/velmo package test: first line/velmo package test: $2/" "$R/tmp/calls.sql" >"$R/tmp/calls_now.sql"
  got=$(isql -i /tmp/calls_now.sql "$1" 2>&1)
  if [ "$got" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$got") | sed 's/^/    /'
    fail "the calls through the server on $1 ($2)"
  fi
  grep -Eqx "${line_re}$2" "$R$log" || { cat "$R$log"; fail "the LOG_ERROR line '$2' is not in $log"; }
}
calls_as "$udr_db" "UDR edition"
ok "the calls through the UDR edition give the same answers; its LOG_ERROR line is in $log"

# The UDF edition's database, with a view on two of its functions, switched
# in place.
out=$(printf '%s\n' "CREATE VIEW billing_flags AS SELECT FLAG_BIT(6, 2) AS f, TO_UPPER('abc') AS u FROM RDB\$DATABASE;" \
        'COMMIT;' | isql "$db" 2>&1) || { echo "$out"; fail "a view on the UDF edition's functions"; }
out=$(isql -i "$udr_share/velmo_udf_to_udr.sql" "$db" 2>&1) || { echo "$out"; fail "velmo_udf_to_udr.sql"; }
[ "$(grep -cE '^[A-Z0-9_]+ +switched *$' <<<"$out")" = 26 ] ||
  { echo "$out"; fail "velmo_udf_to_udr.sql did not switch 26 functions"; }
[ "$(udr_count "$db")" = 26 ] || fail "the switched database does not have 26 UDR functions"
ok "velmo_udf_to_udr.sql switched the UDF edition's database over TCP"

# ---- Remove and purge: the UDF edition first ----------------------------------
# dpkg -r PACKAGE; every file it installed must be gone. Sets removed to their
# number.
remove_package() {
  local files f out
  files=$(inroot dpkg -L "$1" | while read -r f; do [ -d "$R$f" ] || echo "$f"; done)
  out=$(inroot dpkg -r "$1" 2>&1) || { echo "$out"; fail "dpkg -r $1"; }
  for f in $files; do
    [ ! -e "$R$f" ] || fail "$f is left after dpkg -r $1"
  done
  removed=$(wc -w <<<"$files")
}
remove_package "$pkg"
[ "$(readlink "$R$link")" = "$log" ] || fail "dpkg -r $pkg removed $link while $udr_pkg is installed"
out=$(inroot dpkg -P "$pkg" 2>&1) || { echo "$out"; fail "dpkg -P $pkg"; }
[ -f "$R$log" ] || fail "dpkg -P $pkg removed $log while $udr_pkg is installed"
ok "dpkg -r and -P $pkg removed $removed files and kept the link and the log for $udr_pkg"

# The switched database needs nothing of the UDF edition: a server started
# after its removal answers and logs through the UDR edition, and so does the
# view made on the UDF declarations.
service restart
wait_listening
calls_as "$db" "switched database"
got=$(echo "SET LIST ON; SELECT f, u FROM billing_flags;" | isql "$db" 2>&1)
grep -Eq '^F +4$' <<<"$got" && grep -Eq '^U +ABC$' <<<"$got" || { echo "$got"; fail "the view after the switch"; }
ok "after a restart without libvelmo.so the switched database and its view answer, LOG_ERROR included"

# velmo_drop.sql of the UDR package: refused while the view uses its functions,
# listing the view; then every function goes, in both databases.
out=$(isql -i "$udr_share/velmo_drop.sql" "$db" 2>&1) && { echo "$out"; fail "velmo_drop.sql dropped functions a view uses"; }
grep -q 'view column BILLING_FLAGS.F' <<<"$out" && grep -q 'nothing was dropped' <<<"$out" ||
  { echo "$out"; fail "velmo_drop.sql did not list the view in its way"; }
out=$(printf '%s\n' 'DROP VIEW billing_flags;' 'COMMIT;' | isql "$db" 2>&1) || { echo "$out"; fail "DROP VIEW"; }
for d in "$db" "$udr_db"; do
  out=$(isql -i "$udr_share/velmo_drop.sql" "$d" 2>&1) || { echo "$out"; fail "velmo_drop.sql on $d"; }
  left=$(echo "SET LIST ON; SELECT COUNT(*) AS n FROM RDB\$FUNCTIONS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0;" |
         isql "$d" 2>&1)
  grep -Eq '^N +0$' <<<"$left" || { echo "$left"; fail "functions left in $d after velmo_drop.sql"; }
done
ok "velmo_drop.sql listed the view in its way, then dropped every UDR function"

# ---- Remove and purge: the UDR edition --------------------------------------
remove_package "$udr_pkg"
[ ! -e "$R$udr" ] || fail "$udr is left after dpkg -r $udr_pkg"
[ ! -e "$R$link" ] && [ ! -L "$R$link" ] || fail "$link is left after dpkg -r $udr_pkg"
[ -f "$R$log" ] || fail "dpkg -r $udr_pkg removed the log (only a purge should)"
ok "dpkg -r $udr_pkg removed $removed files, $udr and the link, and kept the log"

out=$(inroot dpkg -P "$udr_pkg" 2>&1) || { echo "$out"; fail "dpkg -P $udr_pkg"; }
[ ! -e "$R$log" ] || fail "$log is left after dpkg -P $udr_pkg"
[ -d "$R/var/log/firebird" ] || fail "the purge removed the server's /var/log/firebird"
for p in "$pkg" "$udr_pkg"; do
  [ -z "$(inroot dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -v not-installed)" ] ||
    fail "dpkg still knows $p after the purge"
done
got=$(echo "SET LIST ON; SELECT 1 AS one FROM RDB\$DATABASE;" | isql "$db" 2>&1)
grep -Eq '^ONE +1$' <<<"$got" || { echo "$got"; fail "the server after the purge"; }
ok "dpkg -P $udr_pkg removed the log; the server still serves the database"

service stop
