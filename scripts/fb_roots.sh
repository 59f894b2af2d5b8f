#!/usr/bin/env bash
# Makes private Firebird roots from Debian's packages, unpacked with dpkg -x
# and never installed, so that the host's i386 Firebird 3 stays as it is:
#   fb3-x86_64  Firebird 3.0, amd64, from Debian 12 (bookworm), the host's own
#               package lists
#   fb4-x86_64  Firebird 4.0, amd64, from Debian 13 (trixie)
#   fb4-i386    Firebird 4.0, i386, from Debian 13 (trixie)
# The trixie packages come through a private apt state (its own sources list,
# package lists, status and cache under the cache folder, selected with
# APT_CONFIG), so the host's apt configuration is not touched.
#
# Each root is unpacked once into $VELMO_TEST_CACHE/fb-<series>-<arch>
# (/var/cache/velmo-test by default: fb-3.0-amd64, fb-4.0-amd64, fb-4.0-i386)
# and reused while its stamp file (.velmo-packages, the package versions it
# holds) is there; --refresh unpacks it again.
#
# Usage: fb_roots.sh [--refresh] [CELL...]      makes the roots (all three when
#                                                no cell is named) and prints
#                                                "CELL ROOT" for each
#        fb_roots.sh --root CELL                 prints only ROOT
#        fb_roots.sh --cmake-args                prints the CMake options of a
#                                                64-bit build (-DVELMO_ARCH=x86_64
#                                                -DVELMO_FB_ROOT=<fb3-x86_64 root>)
# ROOT is the unpacked tree (usr/, etc/). The Firebird folder inside it is
# usr/lib/<triplet>/firebird/<series>; scripts/fb_env.sh sets up a private
# embedded root from it for one run.
#
# The 64-bit library is built against the Firebird 3 root (its libib_util.so
# and headers): Firebird 4 keeps the same legacy-UDF interface, and the library
# must load in both.
set -euo pipefail

cache=${VELMO_TEST_CACHE:-/var/cache/velmo-test}
debian_mirror=http://deb.debian.org/debian
keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# The packages of each series (for one architecture; the -common package is
# architecture-independent). The libraries after the Firebird packages are
# what its programs load beyond the host's own (Firebird 4's also bring the
# C and C++ runtime of Debian 13, which its binaries need).
fb3_packages=(firebird3.0-server-core libfbclient2 firebird3.0-utils libib-util firebird-dev
              libtommath1 libicu72 libedit2 libbsd0 libmd0)
fb3_common=firebird3.0-common
fb4_packages=(firebird4.0-server-core libfbclient2 firebird4.0-utils libib-util firebird-dev
              libtommath1 libtomcrypt1 libgmp10 libre2-11 libabsl20240722 libicu76 libedit2 libbsd0
              libmd0 libtinfo6 libc6 libstdc++6 libgcc-s1)
fb4_common=firebird4.0-common

die() { echo "fb_roots: $*" >&2; exit 1; }

# cell -> series, Debian architecture, multiarch triplet, suite.
cell_info() {
  case $1 in
    fb3-x86_64) echo "3.0 amd64 x86_64-linux-gnu bookworm" ;;
    fb4-x86_64) echo "4.0 amd64 x86_64-linux-gnu trixie" ;;
    fb4-i386) echo "4.0 i386 i386-linux-gnu trixie" ;;
    *) die "unknown cell '$1' (fb3-x86_64, fb4-x86_64, fb4-i386)" ;;
  esac
}

root_of() {
  local series arch
  read -r series arch _ _ < <(cell_info "$1")
  echo "$cache/fb-$series-$arch"
}

# The unpacking folder of the cell being made, removed on every exit.
tmp=
trap '[ -z "$tmp" ] || rm -rf "$tmp"' EXIT

# apt-get with the private state for Debian 13, made (and its lists fetched)
# on first use.
trixie_apt() {
  local state=$cache/apt-trixie
  if [ ! -e "$state/apt.conf" ]; then
    mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/sources.list.d" \
      "$state/preferences.d"
    : > "$state/status"
    echo "deb [signed-by=$keyring] $debian_mirror trixie main" > "$state/sources.list"
    cat > "$state/apt.conf.tmp" <<EOF
Dir::State "$state";
Dir::State::lists "$state/lists";
Dir::State::status "$state/status";
Dir::Cache "$state";
Dir::Cache::archives "$state/archives";
Dir::Etc::SourceList "$state/sources.list";
Dir::Etc::SourceParts "$state/sources.list.d";
Dir::Etc::Preferences "$state/preferences";
Dir::Etc::PreferencesParts "$state/preferences.d";
APT::Architecture "amd64";
APT::Architectures { "amd64"; "i386"; };
EOF
    mv "$state/apt.conf.tmp" "$state/apt.conf"
  fi
  if [ ! -e "$state/lists/.fetched" ]; then
    APT_CONFIG=$state/apt.conf apt-get update -qq >&2 || die "apt-get update of the trixie lists failed"
    touch "$state/lists/.fetched"
  fi
  APT_CONFIG=$state/apt.conf "$@"
}

# Downloads the .deb files of one cell into the current folder.
download() {
  local suite=$1 arch=$2 common=$3; shift 3
  local names=("$common") p
  for p in "$@"; do names+=("$p:$arch"); done
  if [ "$suite" = trixie ]; then
    trixie_apt apt-get download -qq -o APT::Sandbox::User=root "${names[@]}" >&2
  elif ! apt-get download -qq -o APT::Sandbox::User=root "${names[@]}" >&2 2>/dev/null; then
    # The host's package lists may be missing or old.
    apt-get update -qq >&2
    apt-get download -qq -o APT::Sandbox::User=root "${names[@]}" >&2
  fi
}

make_root() {
  local cell=$1 series arch triplet suite dest deb
  read -r series arch triplet suite < <(cell_info "$cell")
  dest=$(root_of "$cell")
  tmp=$(mktemp -d "$cache/.fb-$series-$arch.XXXXXX")
  mkdir "$tmp/debs" "$tmp/root"
  if [ "$series" = 3.0 ]; then
    (cd "$tmp/debs" && download "$suite" "$arch" "$fb3_common" "${fb3_packages[@]}")
  else
    (cd "$tmp/debs" && download "$suite" "$arch" "$fb4_common" "${fb4_packages[@]}")
  fi
  for deb in "$tmp"/debs/*.deb; do
    dpkg -x "$deb" "$tmp/root"
    dpkg-deb -W --showformat='${Package}:${Architecture}=${Version}\n' "$deb" >> "$tmp/root/.velmo-packages.tmp"
  done
  local fb="$tmp/root/usr/lib/$triplet/firebird/$series"
  [ -d "$fb/plugins" ] || die "$cell: no $fb/plugins after unpacking"
  # The packaged root links its configuration to /etc/firebird/<series> (on
  # the host that is the i386 Firebird 3's, or nothing) and some files to
  # other places of the package by relative links. Links into /etc become
  # copies of the unpacked files; every other link that leaves the Firebird
  # folder becomes absolute, so a hard-linked copy of the folder elsewhere
  # (scripts/fb_env.sh) still reaches its targets.
  local link target resolved
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    case $target in
      /etc/*)
        rm "$link"
        if [ -e "$tmp/root$target" ]; then cp -a "$tmp/root$target" "$link"; fi ;;
      /*) ln -sfn "$tmp/root$target" "$link" ;;
      *)
        resolved=$(realpath -m "$(dirname "$link")/$target")
        case $resolved in
          "$fb"/*) ;;
          *) ln -sfn "$resolved" "$link" ;;
        esac ;;
    esac
  done < <(find "$fb" -type l -print0)
  # The absolute links were made inside the unpacking folder: point them at
  # the final one.
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    case $target in "$tmp/root"/*) ln -sfn "$dest${target#"$tmp/root"}" "$link" ;; esac
  done < <(find "$fb" -type l -print0)
  mv "$tmp/root/.velmo-packages.tmp" "$tmp/root/.velmo-packages"
  rm -rf "$dest"
  mv "$tmp/root" "$dest"
  rm -rf "$tmp"
  tmp=
}

refresh= only_root= cmake_args=
cells=()
while [ $# -gt 0 ]; do
  case $1 in
    --refresh) refresh=1; shift ;;
    --root) only_root=1; shift ;;
    --cmake-args) cmake_args=1; cells=(fb3-x86_64); shift ;;
    --*) die "unknown option $1" ;;
    *) cells+=("$1"); shift ;;
  esac
done
[ ${#cells[@]} -gt 0 ] || cells=(fb3-x86_64 fb4-x86_64 fb4-i386)
[ -z "$only_root" ] || [ ${#cells[@]} -eq 1 ] || die "--root takes one cell"

mkdir -p "$cache"
# One maker at a time: parallel test runs may ask for the same root.
exec 9> "$cache/fb-roots.lock"
flock 9
for cell in "${cells[@]}"; do
  dir=$(root_of "$cell")
  if [ -n "$refresh" ] || [ ! -e "$dir/.velmo-packages" ]; then
    start=$SECONDS
    make_root "$cell"
    echo "fb_roots: $cell unpacked into $dir in $((SECONDS - start)) s" >&2
  fi
  if [ -n "$cmake_args" ]; then
    echo "-DVELMO_ARCH=x86_64 -DVELMO_FB_ROOT=$dir"
  elif [ -n "$only_root" ]; then
    echo "$dir"
  else
    echo "$cell $dir"
  fi
done
