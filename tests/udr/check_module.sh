#!/usr/bin/env bash
# libvelmo_udr.so as the UDR engine loads it: a 32-bit i386 module that
# exports firebird_udr_plugin and nothing else, and needs nothing at run time
# but the C library (no libfbclient, no libib_util, no C++ runtime: those are
# linked in statically or not at all).
# Usage: check_module.sh MODULE
set -euo pipefail
module=$1
fail=0

header=$(readelf -h "$module")
grep -q 'Class:.*ELF32' <<<"$header" && grep -q 'Machine:.*80386' <<<"$header" ||
  { echo "FAIL: not a 32-bit i386 module"; fail=1; }

exports=$(readelf --dyn-syms -W "$module" |
  awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") { sub(/@.*/, "", $8); print $8 }' | sort -u)
if [ "$exports" != firebird_udr_plugin ]; then
  echo "FAIL: exports other than firebird_udr_plugin:"
  echo "$exports"
  fail=1
fi

needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in $needed; do
  case $lib in
    libc.so.6 | ld-linux.so.2 | linux-gate.so.1) ;;
    *) echo "FAIL: needs $lib"; fail=1 ;;
  esac
done
grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <(readelf -d "$module") || { echo "FAIL: not linked with -z now"; fail=1; }

[ $fail -eq 0 ] && echo "ok: $module exports firebird_udr_plugin only and needs only: $(echo $needed)"
exit $fail
