#!/usr/bin/env bash
# The package tests: packaging/install-log.sh on a small fixture,
# packaging/check-udf-access.sh on firebird.conf variants, then for each
# build folder the Debian packages of both editions (UDF and UDR) against the
# packaged Firebird 3 server in a fresh Debian 12 root of that build's
# architecture (i386, or amd64 for a VELMO_ARCH=x86_64 build). Both need root
# (runuser, chroot, namespaces, dpkg).
# Usage: run.sh BUILD_DIR [BUILD_DIR...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: run.sh BUILD_DIR [BUILD_DIR...]" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
  echo "package tests: skipped (they need root)"
  exit 0
fi
status=0
echo "== package tests: packaging/install-log.sh"
bash "$here/install_log_test.sh" || status=1
echo "== package tests: packaging/check-udf-access.sh"
bash "$here/udf_access_test.sh" || status=1
for build in "$@"; do
  arch=$(sed -n 's/^VELMO_ARCH:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
  echo "== package tests: the .deb files of both editions of $build (${arch:-i386}) on Debian 12 with firebird3.0-server"
  start=$SECONDS
  bash "$here/package_test.sh" "$build" || status=1
  echo "== package tests of $build: $((SECONDS - start)) s"
done
if [ $status -eq 0 ]; then echo "package tests: passed"; else echo "package tests: FAILED"; fi
exit $status
