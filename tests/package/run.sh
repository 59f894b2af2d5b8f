#!/usr/bin/env bash
# The package tests: packaging/install-log.sh on a small fixture,
# packaging/check-udf-access.sh on firebird.conf variants, then the Debian
# packages of both editions (UDF and UDR) against the packaged Firebird 3
# server in a fresh Debian 12 i386 root. Both need root (runuser, chroot,
# namespaces, dpkg).
# Usage: run.sh BUILD_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: run.sh BUILD_DIR}
if [ "$(id -u)" -ne 0 ]; then
  echo "package tests: skipped (they need root)"
  exit 0
fi
status=0
echo "== package tests: packaging/install-log.sh"
bash "$here/install_log_test.sh" || status=1
echo "== package tests: packaging/check-udf-access.sh"
bash "$here/udf_access_test.sh" || status=1
echo "== package tests: the .deb files of both editions on Debian 12 i386 with firebird3.0-server"
bash "$here/package_test.sh" "$build" || status=1
if [ $status -eq 0 ]; then echo "package tests: passed"; else echo "package tests: FAILED"; fi
exit $status
