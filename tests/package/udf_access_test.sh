#!/usr/bin/env bash
# packaging/check-udf-access.sh on firebird.conf variants. The expected
# verdicts are what Debian's i386 Firebird 3.0.11 server did with each
# setting when asked to call a function from MODULE_NAME 'libvelmo' in its
# UDF folder (0: the call worked; 1: "module name or entrypoint could not be
# found").
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
script=$top/packaging/check-udf-access.sh
root=/usr/lib/i386-linux-gnu/firebird/3.0

conf=$(mktemp)
trap 'rm -f "$conf"' EXIT

# name | the UdfAccess lines of firebird.conf (\n between lines) | status
cases=(
  "Debian's packaged setting|UdfAccess = None|1"
  "no setting: the server's default|#UdfAccess = None|0"
  "Restrict UDF|UdfAccess = Restrict UDF|0"
  "the first line counts|UdfAccess = None\nUdfAccess = Restrict UDF|1"
  "a later None is ignored|UdfAccess = Restrict UDF\nUdfAccess = None|0"
  "a comment after the value|UdfAccess = Restrict UDF # our libraries|0"
  "the name in capitals|UDFACCESS = Restrict UDF|0"
  "restrict in lower case|UdfAccess = restrict UDF|1"
  "the absolute folder|UdfAccess = Restrict $root/UDF|0"
  "a trailing slash|UdfAccess = Restrict UDF/|0"
  "one of a list|UdfAccess = Restrict /opt/udf; UDF|0"
  "a folder above the UDF folder|UdfAccess = Restrict /usr/lib/i386-linux-gnu/firebird|1"
  "Full|UdfAccess = Full|1"
)

failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name lines want <<<"$row"
  printf '# firebird.conf\nDatabaseAccess = Full\n%b\nRemoteBindAddress = localhost\n' "$lines" >"$conf"
  out=$(bash "$script" --conf "$conf" --root "$root" 2>&1)
  status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL: $name: exit status $status, expected $want"
    sed 's/^/    /' <<<"$out"
    failed=1
  elif [ "$want" = 1 ] && ! grep -q "make that line 'UdfAccess = Restrict UDF'" <<<"$out"; then
    echo "FAIL: $name: refused without saying what to change"
    sed 's/^/    /' <<<"$out"
    failed=1
  else
    echo "ok: $name"
  fi
done
exit $failed
