#!/usr/bin/env bash
# Installs what building and testing libvelmo needs on Debian 12, as root.
# Every step is skipped when its result is already there, so running it again is cheap.
set -euo pipefail

packages=(
  g++-multilib cmake make
  firebird3.0-utils:i386 firebird3.0-server-core:i386 libib-util:i386 firebird-dev:i386
  libgtest-dev:i386 libbenchmark-dev:i386
  libgtest-dev:amd64 libbenchmark-dev:amd64   # the 64-bit build (VELMO_ARCH=x86_64; Firebird from scripts/fb_roots.sh)
  clang-14 libclang-rt-14-dev lib32stdc++-12-dev   # fuzzing (scripts/fuzz.sh): libFuzzer for i386
  debootstrap   # the package test (tests/package): a Debian 12 i386 root with the packaged server
)
# Installed without their recommendations: the UDR headers (firebird/Message.h)
# need Boost.Preprocessor, which is header-only; the amd64 package serves -m32.
headers_only=(libboost1.74-dev)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=() missing_headers=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
for p in "${headers_only[@]}"; do
  installed "$p" || missing_headers+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_headers[@]} -eq 0 ] && exit 0

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -qq
[ ${#missing[@]} -eq 0 ] || as_root apt-get install -y -qq --no-remove "${missing[@]}" >/dev/null
[ ${#missing_headers[@]} -eq 0 ] ||
  as_root apt-get install -y -qq --no-remove --no-install-recommends "${missing_headers[@]}" >/dev/null
