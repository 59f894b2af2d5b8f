#!/usr/bin/env bash
# The package's life on a Debian 12 i386 root with firebird3.0-server, run by
# package_test.sh inside private mount, PID and network namespaces: the
# server listens on its packaged address (localhost, port 3050) on a loopback
# of its own, every process started here ends with the namespace, and the
# mounts vanish with it.
#
# Usage: in_root.sh ROOT DEB SQL_SCRIPTS...
#   ROOT         a throwaway copy of the Debian root
#   DEB          the package, as a path inside ROOT
#   SQL_SCRIPTS  the names of the scripts in sql/ that the package must ship
set -uo pipefail
R=$1
deb=$2
shift 2
sql_scripts=("$@")

pkg=libvelmo-udf
share=/usr/share/$pkg
udf=/usr/lib/i386-linux-gnu/firebird/3.0/UDF
conf=/etc/firebird/3.0/firebird.conf
link=/usr/sbin/dbErrors.log
log=/var/log/firebird/dbErrors.log
db=localhost:/var/lib/firebird/3.0/data/billing.fdb

fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "ok: $*"; }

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
for s in "${sql_scripts[@]}"; do
  [ -f "$R$share/$s" ] || fail "sql/$s is not in $share"
done
[ "$(readlink "$R$link")" = "$log" ] || fail "$link is not a link to $log"
[ "$(inroot stat -c '%U:%G %a' "$log")" = "firebird:firebird 640" ] ||
  fail "$log is $(inroot stat -c '%U:%G %a' "$log"), not firebird:firebird 640"
[ -z "$(find "$R/usr" -name dbErrors.log -type f)" ] || fail "a regular dbErrors.log under /usr"
ok "library in $udf, ${#sql_scripts[@]} SQL script(s) in $share, $link -> $log (firebird:firebird 640)"

# ---- Enable UDFs as the README says, restart, declare, call ----------------
sed -i 's/^UdfAccess = None$/UdfAccess = Restrict UDF/' "$R$conf"
grep -qx 'UdfAccess = Restrict UDF' "$R$conf" || fail "could not set UdfAccess in $conf"
service restart
wait_listening

out=$(echo "CREATE DATABASE '$db';" | isql 2>&1) || { echo "$out"; fail "CREATE DATABASE over TCP"; }
out=$(isql -i "$share/velmo.sql" "$db" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$out" ]; then
  echo "$out"
  fail "the declarations script over TCP (exit status $status)"
fi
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

# ---- Remove and purge -------------------------------------------------------
if [ -f "$R$share/velmo_drop.sql" ]; then
  out=$(isql -i "$share/velmo_drop.sql" "$db" 2>&1) || { echo "$out"; fail "velmo_drop.sql"; }
  left=$(echo "SET LIST ON; SELECT COUNT(*) AS n FROM RDB\$FUNCTIONS WHERE RDB\$MODULE_NAME = 'libvelmo';" |
         isql "$db" 2>&1)
  grep -Eq '^N +0$' <<<"$left" || { echo "$left"; fail "functions left after velmo_drop.sql"; }
  ok "velmo_drop.sql dropped every function"
fi

files=$(inroot dpkg -L "$pkg" | while read -r f; do [ -d "$R$f" ] || echo "$f"; done)
out=$(inroot dpkg -r "$pkg" 2>&1) || { echo "$out"; fail "dpkg -r"; }
for f in $files; do
  [ ! -e "$R$f" ] || fail "$f is left after dpkg -r"
done
[ ! -e "$R$link" ] && [ ! -L "$R$link" ] || fail "$link is left after dpkg -r"
[ -f "$R$log" ] || fail "dpkg -r removed the log (only a purge should)"
ok "dpkg -r removed $(wc -w <<<"$files") files and the link, and kept the log"

out=$(inroot dpkg -P "$pkg" 2>&1) || { echo "$out"; fail "dpkg -P"; }
[ ! -e "$R$log" ] || fail "$log is left after dpkg -P"
[ -d "$R/var/log/firebird" ] || fail "the purge removed the server's /var/log/firebird"
[ -z "$(inroot dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null | grep -v not-installed)" ] ||
  fail "dpkg still knows $pkg after the purge"
got=$(echo "SET LIST ON; SELECT 1 AS one FROM RDB\$DATABASE;" | isql "$db" 2>&1)
grep -Eq '^ONE +1$' <<<"$got" || { echo "$got"; fail "the server after the purge"; }
ok "dpkg -P removed the log; the server still serves the database"

service stop
