#!/usr/bin/env bash
# A module as the server loads it: built for the server's architecture, and
# needing nothing at run time but the C library (no libfbclient, no C++
# runtime: those are linked in statically or not at all), bound at load time.
#   libvelmo_udr.so  exports firebird_udr_plugin and nothing else, and needs
#                    no libib_util either
#   --udf libvelmo.so  may need libib_util.so as well (the server's allocator
#                    for FREE_IT results); its exports are the ABI tests' part
# Usage: check_module.sh [--udf] MODULE [i386|x86_64]
set -euo pipefail
udf=
[ "$1" != --udf ] || { udf=1; shift; }
module=$1
arch=${2:-i386}
fail=0

header=$(readelf -h "$module")
case $arch in
  i386) class=ELF32 machine=80386 loader=ld-linux.so.2 ;;
  x86_64) class=ELF64 machine=X86-64 loader=ld-linux-x86-64.so.2 ;;
  *) echo "check_module.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
grep -q "Class:.*$class" <<<"$header" && grep -q "Machine:.*$machine" <<<"$header" ||
  { echo "FAIL: not an $arch module"; fail=1; }

if [ -z "$udf" ]; then
  exports=$(readelf --dyn-syms -W "$module" |
    awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") { sub(/@.*/, "", $8); print $8 }' | sort -u)
  if [ "$exports" != firebird_udr_plugin ]; then
    echo "FAIL: exports other than firebird_udr_plugin:"
    echo "$exports"
    fail=1
  fi
fi

needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in $needed; do
  case $lib in
    libc.so.6 | "$loader") ;;
    libib_util.so) [ -n "$udf" ] || { echo "FAIL: needs $lib"; fail=1; } ;;
    *) echo "FAIL: needs $lib"; fail=1 ;;
  esac
done
grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <(readelf -d "$module") || { echo "FAIL: not linked with -z now"; fail=1; }

what="needs only: $(echo $needed)"
[ -n "$udf" ] || what="exports firebird_udr_plugin only and $what"
[ $fail -eq 0 ] && echo "ok: $module ($arch) $what"
exit $fail
