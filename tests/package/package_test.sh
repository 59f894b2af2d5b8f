#!/usr/bin/env bash
# The Debian packages against the real packaged server: builds both editions'
# .deb files with one `cpack -G DEB` in BUILD_DIR, installs them into a fresh
# Debian 12 root of the build's architecture (i386, or amd64 for a
# VELMO_ARCH=x86_64 build) with firebird3.0-server (installed there by apt),
# starts that server with its init script, and takes the packages through
# install, declarations and calls over TCP, the error log, a reinstall, the
# switch of a database from one edition to the other, removal and purge
# (tests/package/in_root.sh).
#
# The Debian root is made once per architecture with debootstrap from the
# archive this machine's apt uses and kept in /var/cache/velmo-test
# (VELMO_TEST_CACHE: bookworm-i386-firebird3.0, bookworm-amd64-firebird3.0);
# each run works on a copy, so every run starts from a fresh root. The first
# run takes a few minutes; later ones about a minute. Needs root.
#
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)

suite=bookworm
# The Debian architecture of the build's library (VELMO_ARCH in its cache).
velmo_arch=$(sed -n 's/^VELMO_ARCH:[A-Z]*=//p' "$build/CMakeCache.txt")
case ${velmo_arch:-i386} in
  i386) arch=i386 ;;
  x86_64) arch=amd64 ;;
  *) echo "FAIL: no Debian architecture known for VELMO_ARCH=$velmo_arch in $build"; exit 1 ;;
esac
cache=${VELMO_TEST_CACHE:-/var/cache/velmo-test}
cached=$cache/$suite-$arch-firebird3.0
# What the cached root holds; a different recipe makes it again. Besides the
# server: iproute2 brings up the test's loopback, and netbase gives
# /etc/services (the server's port gds_db), as on any Debian installation.
recipe="debootstrap minbase $suite $arch; firebird3.0-server iproute2 netbase; Debian hosts file"

fail() { echo "FAIL: $*"; exit 1; }

# ---- The package --------------------------------------------------------------
# The build first: it picks up SQL scripts added to sql/ since it was configured.
build_out=$(cmake --build "$build" 2>&1) || { echo "$build_out"; fail "cmake --build $build"; }
cpack_out=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$cpack_out"; fail "cpack -G DEB in $build"; }
debs=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$cpack_out")
deb=$(grep '/libvelmo-udf_[^/]*\.deb$' <<<"$debs") && [ -f "$deb" ] ||
  { echo "$cpack_out"; fail "cpack made no libvelmo-udf .deb"; }
udr_deb=$(grep '/libvelmo-udr_[^/]*\.deb$' <<<"$debs") && [ -f "$udr_deb" ] ||
  { echo "$cpack_out"; fail "cpack made no libvelmo-udr .deb"; }
echo "ok: cpack -G DEB made $(basename "$deb") and $(basename "$udr_deb")"
# libvelmo.so loads libib_util.so: the UDF edition must depend on its package.
grep -Eq '(^|, )libib-util( |,|$)' <<<"$(dpkg-deb -f "$deb" Depends)" ||
  fail "$(basename "$deb") does not depend on libib-util: $(dpkg-deb -f "$deb" Depends)"
for d in "$deb" "$udr_deb"; do
  [ "$(dpkg-deb -f "$d" Architecture)" = "$arch" ] || fail "$(basename "$d") is not for $arch"
  grep -Eq '(^|, )firebird3\.0-server(,|$| )' <<<"$(dpkg-deb -f "$d" Depends)" ||
    fail "$(basename "$d") does not depend on firebird3.0-server"
  bad=$(dpkg-deb -c "$d" | awk '$2 != "root/root"')
  [ -z "$bad" ] || { echo "$bad"; fail "files in $(basename "$d") not owned by root"; }
done

# ---- The Debian root ----------------------------------------------------------
# The URI this machine's apt fetches $suite main from (deb822 .sources files
# first, then one-line .list files); Debian's own archive when there is none.
debian_mirror() {
  local uri=""
  shopt -s nullglob
  local sources=(/etc/apt/sources.list.d/*.sources)
  local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  shopt -u nullglob
  if [ ${#sources[@]} -gt 0 ]; then
    uri=$(awk -v suite="$suite" '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = uris = suites = comps = ""; enabled = "yes"
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^#/) continue
          key = tolower(substr(line, 1, index(line, ":") - 1))
          value = " " substr(line, index(line, ":") + 1) " "
          gsub(/[ \t]+/, " ", value)
          if (key == "types") types = value
          else if (key == "uris") uris = value
          else if (key == "suites") suites = value
          else if (key == "components") comps = value
          else if (key == "enabled") enabled = value
        }
        if (types ~ / deb / && suites ~ (" " suite " ") && comps ~ / main / && enabled !~ /no/) {
          split(uris, u, " "); print u[1]; exit
        }
      }' "${sources[@]}" 2>/dev/null)
  fi
  if [ -z "$uri" ] && [ ${#lists[@]} -gt 0 ]; then
    uri=$(sed -E 's/\[[^]]*\]//' "${lists[@]}" 2>/dev/null |
          awk -v suite="$suite" '$1 == "deb" && $3 == suite { for (i = 4; i <= NF; i++) if ($i == "main") { print $2; exit } }')
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

make_root() {
  local new=$cached.new mirror
  mirror=$(debian_mirror)
  # The proxy apt uses, if any, for debootstrap and for apt inside the root.
  eval "$(apt-config shell http_proxy Acquire::http::Proxy https_proxy Acquire::https::Proxy)"
  export http_proxy=${http_proxy:-} https_proxy=${https_proxy:-}
  [ -n "$http_proxy" ] || unset http_proxy
  [ -n "$https_proxy" ] || unset https_proxy
  echo "making the Debian $suite $arch root from $mirror in $cached (once; a few minutes)"
  rm -rf "$new"
  mkdir -p "$new"
  local include=()
  case "$mirror" in https:*) include=(--include=ca-certificates) ;; esac
  if ! debootstrap --arch="$arch" --variant=minbase "${include[@]}" "$suite" "$new/root" "$mirror" \
       >"$new/debootstrap.log" 2>&1; then
    tail -n 30 "$new/debootstrap.log"
    fail "debootstrap $suite $arch from $mirror"
  fi
  # The hosts file of a Debian installation: localhost is 127.0.0.1 and ::1.
  printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\nff02::1\t\tip6-allnodes\nff02::2\t\tip6-allrouters\n' \
    >"$new/root/etc/hosts"
  # No service may start while packages are installed into the root.
  printf '#!/bin/sh\nexit 101\n' >"$new/root/usr/sbin/policy-rc.d"
  chmod 0755 "$new/root/usr/sbin/policy-rc.d"
  if ! unshare --mount --propagation private --fork bash -c '
        mount -t proc proc "$1/proc" &&
        chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
          firebird3.0-server iproute2 netbase &&
        chroot "$1" apt-get clean' sh "$new/root" >"$new/apt.log" 2>&1; then
    tail -n 30 "$new/apt.log"
    fail "apt-get install firebird3.0-server in the $suite $arch root"
  fi
  rm -f "$new/root/usr/sbin/policy-rc.d"
  rm -rf "$new/root/var/lib/apt/lists/"*
  echo "$recipe" >"$new/recipe"
  rm -rf "$cached"
  mv "$new" "$cached"
}

mkdir -p "$cache"
work=$(mktemp -d /var/tmp/velmo-package-test.XXXXXX)
cleanup() {
  # The mounts were made in the test's own mount namespace and ended with it;
  # remove the copy only if none of them shows here.
  if grep -q " $work/" /proc/self/mountinfo; then
    echo "left $work in place: something is still mounted under it"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

start=$SECONDS
(
  # One run at a time makes or copies the cached root.
  flock 9
  if [ "$(cat "$cached/recipe" 2>/dev/null)" != "$recipe" ] || [ ! -x "$cached/root/usr/sbin/firebird" ]; then
    make_root
  fi
  cp -a "$cached/root" "$work/root"
) 9>"$cached.lock"
echo "ok: a fresh Debian $suite $arch root with firebird3.0-server ($((SECONDS - start)) s)"

cp "$deb" "$udr_deb" "$work/root/tmp/"
cp "$here/calls.sql" "$here/calls.expected" "$work/root/tmp/"
sql_scripts=()
for f in "$top"/sql/*.sql; do sql_scripts+=("$(basename "$f")"); done

timeout -k 10 900 unshare --mount --propagation private --pid --net --fork \
  bash "$here/in_root.sh" "$work/root" "/tmp/$(basename "$deb")" "/tmp/$(basename "$udr_deb")" \
  "${sql_scripts[@]}"
