#!/usr/bin/env bash
# Prints the path of the packaged Firebird 3 server binary (/usr/sbin/firebird
# of firebird3.0-server) of ARCH, fetching it first when it is not cached yet.
#
# The package is not installed: its maintainer scripts would create a system
# account, a security database and start a service on the host. Only the
# binary is needed; everything it loads (libfbclient, the engine plugin, the
# authentication plugins) comes with firebird3.0-server-core of the same
# version: for i386 the host's own, which scripts/setup.sh installs; for amd64
# the one unpacked into the 64-bit Firebird 3 root by scripts/fb_roots.sh
# (the amd64 server cannot be installed beside the host's i386 one). So the
# .deb of exactly that core's version is fetched with apt (which checks it
# against the signed archive index) and unpacked into a cache outside the
# checkout, reused by later runs and fresh clones: /var/cache/velmo-test as
# root, ~/.cache/velmo otherwise, or VELMO_SERVER_CACHE.
#
# Usage: fetch_server.sh [ARCH]     ARCH: i386 (the default) or amd64
set -euo pipefail

arch=${1:-i386}
case $arch in
  i386)
    version=$(dpkg-query -W -f='${Version}' firebird3.0-server-core:i386 2>/dev/null) || {
      echo "fetch_server: firebird3.0-server-core:i386 is not installed (run scripts/setup.sh)" >&2
      exit 1
    } ;;
  amd64)
    fb_root=$(bash "$(dirname "$0")/../../scripts/fb_roots.sh" --root fb3-x86_64) || exit 1
    version=$(sed -n 's/^firebird3\.0-server-core:amd64=//p' "$fb_root/.velmo-packages")
    [ -n "$version" ] || {
      echo "fetch_server: no firebird3.0-server-core:amd64 in $fb_root/.velmo-packages" >&2
      exit 1
    } ;;
  *) echo "fetch_server: unknown architecture '$arch' (i386 or amd64)" >&2; exit 2 ;;
esac
if [ -n "${VELMO_SERVER_CACHE:-}" ]; then
  cache=$VELMO_SERVER_CACHE
elif [ "$(id -u)" -eq 0 ]; then
  cache=/var/cache/velmo-test
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmo
fi
dest="$cache/firebird3.0-server_${version//:/%3a}_$arch"
binary="$dest/usr/sbin/firebird"
if [ -x "$binary" ]; then
  echo "$binary"
  exit 0
fi

mkdir -p "$cache"
# Tests started side by side (ctest -j) fetch once: the others wait here.
exec 9> "$cache/.lock"
if ! flock -w 300 9; then
  echo "fetch_server: could not lock $cache/.lock within 300 s" >&2
  exit 1
fi
if [ ! -x "$binary" ]; then
  tmp=$(mktemp -d "$cache/.fetch.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  fetch() {
    # As root apt drops to its own user for downloads, which cannot write to
    # this folder; the file is checked against the index all the same.
    (cd "$tmp" && timeout -k 5 300 apt-get download -q -o APT::Sandbox::User="$(id -un)" \
      "firebird3.0-server:$arch=$version") > "$tmp/apt.log" 2>&1
  }
  if ! fetch; then
    # The package lists may be older than the archive: read them again once.
    if [ "$(id -u)" -eq 0 ]; then
      timeout -k 5 300 apt-get update -qq > /dev/null 2>&1 || true
    fi
    if ! fetch; then
      cat "$tmp/apt.log" >&2
      echo "fetch_server: cannot download firebird3.0-server:$arch=$version, the version of" \
        "firebird3.0-server-core:$arch beside it; the server binary must match it" >&2
      exit 1
    fi
  fi
  dpkg-deb -x "$tmp"/firebird3.0-server_*.deb "$tmp/root"
  [ -x "$tmp/root/usr/sbin/firebird" ] || {
    echo "fetch_server: the package holds no usr/sbin/firebird" >&2
    exit 1
  }
  rm -rf "$dest"
  mkdir -p "$dest/usr/sbin"
  cp -p "$tmp/root/usr/sbin/firebird" "$dest/usr/sbin/firebird.part"
  mv "$dest/usr/sbin/firebird.part" "$binary"
  echo "fetch_server: firebird3.0-server:$arch $version unpacked into $dest" >&2
fi
echo "$binary"
