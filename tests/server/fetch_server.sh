#!/usr/bin/env bash
# Prints the path of the packaged Firebird server binary of ARCH and SERIES
# (3.0: /usr/sbin/firebird of firebird3.0-server; 4.0:
# /usr/lib/firebird/4.0/bin/firebird of firebird4.0-server), fetching it first
# when it is not cached yet.
#
# The package is not installed: its maintainer scripts would create a system
# account, a security database and start a service on the host. Only the
# binary is needed; everything it loads (libfbclient, the engine plugin, the
# authentication plugins) comes with the server-core package of the same
# version: for Firebird 3 i386 the host's own, which scripts/setup.sh
# installs; otherwise the one unpacked into the cell's root by
# scripts/fb_roots.sh (the amd64 server cannot be installed beside the host's
# i386 one, and Firebird 4 comes from Debian 13). So the .deb of exactly that
# core's version is fetched with apt (which checks it against the signed
# archive index; Firebird 4's through fb_roots.sh's private apt state for
# Debian 13) and unpacked into a cache outside the checkout, reused by later
# runs and fresh clones: /var/cache/velmo-test as root, ~/.cache/velmo
# otherwise, or VELMO_SERVER_CACHE.
#
# Usage: fetch_server.sh [ARCH [SERIES]]   ARCH: i386 (the default) or amd64
#                                          SERIES: 3.0 (the default) or 4.0
set -euo pipefail

arch=${1:-i386}
series=${2:-3.0}
apt_env=()
case $arch:$series in
  i386:3.0)
    version=$(dpkg-query -W -f='${Version}' firebird3.0-server-core:i386 2>/dev/null) || {
      echo "fetch_server: firebird3.0-server-core:i386 is not installed (run scripts/setup.sh)" >&2
      exit 1
    } ;;
  amd64:3.0 | amd64:4.0 | i386:4.0)
    cell=fb${series%.0}-$arch
    cell=${cell/amd64/x86_64}
    fb_root=$(bash "$(dirname "$0")/../../scripts/fb_roots.sh" --root "$cell") || exit 1
    version=$(sed -n "s/^firebird${series}-server-core:$arch=//p" "$fb_root/.velmo-packages")
    [ -n "$version" ] || {
      echo "fetch_server: no firebird${series}-server-core:$arch in $fb_root/.velmo-packages" >&2
      exit 1
    }
    if [ "$series" = 4.0 ]; then
      # fb_roots.sh made this state when it made the root.
      apt_env=("APT_CONFIG=${VELMO_TEST_CACHE:-/var/cache/velmo-test}/apt-trixie/apt.conf")
    fi ;;
  *) echo "fetch_server: no server for '$arch' '$series' (i386 or amd64; 3.0 or 4.0)" >&2; exit 2 ;;
esac
package=firebird$series-server
if [ "$series" = 3.0 ]; then inside=usr/sbin/firebird; else inside=usr/lib/firebird/$series/bin/firebird; fi
if [ -n "${VELMO_SERVER_CACHE:-}" ]; then
  cache=$VELMO_SERVER_CACHE
elif [ "$(id -u)" -eq 0 ]; then
  cache=/var/cache/velmo-test
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmo
fi
dest="$cache/${package}_${version//:/%3a}_$arch"
binary="$dest/$inside"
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
    (cd "$tmp" && env "${apt_env[@]}" timeout -k 5 300 apt-get download -q -o APT::Sandbox::User="$(id -un)" \
      "$package:$arch=$version") > "$tmp/apt.log" 2>&1
  }
  if ! fetch; then
    # The package lists may be older than the archive: read them again once.
    if [ "$(id -u)" -eq 0 ]; then
      env "${apt_env[@]}" timeout -k 5 300 apt-get update -qq > /dev/null 2>&1 || true
    fi
    if ! fetch; then
      cat "$tmp/apt.log" >&2
      echo "fetch_server: cannot download $package:$arch=$version, the version of" \
        "$package-core:$arch beside it; the server binary must match it" >&2
      exit 1
    fi
  fi
  dpkg-deb -x "$tmp/${package}"_*.deb "$tmp/root"
  [ -x "$tmp/root/$inside" ] || {
    echo "fetch_server: the package holds no $inside" >&2
    exit 1
  }
  rm -rf "$dest"
  mkdir -p "$(dirname "$binary")"
  cp -p "$tmp/root/$inside" "$binary.part"
  mv "$binary.part" "$binary"
  echo "fetch_server: $package:$arch $version unpacked into $dest" >&2
fi
echo "$binary"
