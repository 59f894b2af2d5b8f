#!/usr/bin/env bash
# packaging/install-log.sh on a small fixture: a fake server folder (root's,
# like /usr/sbin), a log folder of the server's user (like Debian's
# /var/log/firebird), and `nobody` as the server's user. Each case sets up
# what a machine may already have, runs the script and checks its exit
# status, what it says and what it leaves. Needs root (the script checks with
# runuser as the server's user).
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
script=$top/packaging/install-log.sh

user=nobody
group=$(id -gn "$user")
fx=$(mktemp -d)
trap 'rm -rf "$fx"' EXIT
chmod 0755 "$fx"
sbin=$fx/sbin
logdir=$fx/log
place=$sbin/dbErrors.log
log=$logdir/dbErrors.log

fresh_fixture() {
  rm -rf "$sbin" "$logdir" "$fx/other.log"
  install -d -o root -g root -m 0755 "$sbin"
  install -o root -g root -m 0755 /dev/null "$sbin/firebird"
  install -d -o "$user" -g "$group" -m 0770 "$logdir"
}

# The server's user appends a line through the link, as the library does.
append_as_user() { runuser -u "$user" -- sh -c "printf '%s\n' '$1' >> '$place'"; }

# name | what is there before | arguments | status | the output must match |
# what must hold afterwards
cases=(
  "fresh machine|:||0|linked .* ok: user $user can write|[ \"\$(readlink $place)\" = $log ] && [ \"\$(stat -c '%U:%G %a' $log)\" = '$user:$group 640' ] && append_as_user line1 && grep -qx line1 $log"
  "run again (a reinstall) keeps the log|bash $script --user $user --server $sbin/firebird --log $log >/dev/null && append_as_user kept||0|ok:|grep -qx kept $log && [ -L $place ]"
  "a writable file already in place is left alone|install -o $user -g $group -m 0644 /dev/null $place||0|already exists \\(a file\\).*ok:|[ -f $place ] && [ ! -L $place ] && [ ! -e $log ]"
  "root's file in place: the user cannot write|install -o root -g root -m 0644 /dev/null $place||1|already exists.*CANNOT WRITE: user $user cannot write $place|[ -f $place ] && [ ! -e $log ]"
  "a folder in place|mkdir $place||1|CANNOT WRITE: $place is not a regular file|[ -d $place ]"
  "a link elsewhere is left and checked|install -o $user -g $group -m 0600 /dev/null $fx/other.log && ln -s $fx/other.log $place||0|a link to $fx/other.log.*ok: user $user can write $fx/other.log|[ \"\$(readlink $place)\" = $fx/other.log ]"
  "log folder closed to the user|chown root:root $logdir && chmod 0700 $logdir||1|CANNOT WRITE: user $user cannot write $log|[ -L $place ]"
  "--check before any set-up|:|--check|1|CANNOT WRITE: $place does not exist and user $user cannot create it in $sbin.*without --check|[ ! -e $place ] && [ ! -L $place ]"
  "--check with the log removed: the library creates it|bash $script --user $user --server $sbin/firebird --log $log >/dev/null && rm $log|--check|0|ok: $log does not exist yet|[ ! -e $log ] && append_as_user again && grep -qx again $log"
  "--check on a dangling link through a missing folder|ln -s $fx/missing/dbErrors.log $place|--check|1|CANNOT WRITE: .*$fx/missing|true"
)

failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name before args want_status want_output after <<<"$row"
  fresh_fixture
  if ! eval "$before"; then
    echo "FAIL: $name: the fixture could not be made"
    failed=1
    continue
  fi
  # shellcheck disable=SC2086
  out=$(bash "$script" --user "$user" --server "$sbin/firebird" --log "$log" $args 2>&1)
  status=$?
  flat=$(tr '\n' ' ' <<<"$out")
  problem=""
  [ "$status" = "$want_status" ] || problem="exit status $status, expected $want_status"
  grep -Eq -- "$want_output" <<<"$flat" || problem="${problem:+$problem; }output does not match /$want_output/"
  eval "$after" || problem="${problem:+$problem; }afterwards: $after"
  if [ -n "$problem" ]; then
    echo "FAIL: $name: $problem"
    sed 's/^/    /' <<<"$out"
    failed=1
  else
    echo "ok: $name"
  fi
done
exit $failed
