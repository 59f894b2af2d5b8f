# Runs Firebird embedded (isql-fb opening the database file in its own process,
# no server) in one cell of the test matrix, from a private root made per run.
# Sourced, like tests/sql/firebird_env.sh:
#
#   source scripts/fb_env.sh
#   fb_env CELL DIR LIBRARY [UDR_MODULE]
#   "${ISQL[@]}" -i script.sql
#
# CELL is the Firebird series and architecture:
#   fb3-i386    the host's own Firebird 3 (Debian 12 i386 packages), as
#               tests/sql/firebird_env.sh sets it up
#   fb3-x86_64  Firebird 3.0 amd64 (Debian 12)     } unpacked by
#   fb4-x86_64  Firebird 4.0 amd64 (Debian 13)     } scripts/fb_roots.sh, made
#   fb4-i386    Firebird 4.0 i386 (Debian 13)      } on first use
# LIBRARY (libvelmo.so of the cell's architecture) goes to DIR/udf, the only
# folder UdfAccess allows; UDR_MODULE (libvelmo_udr.so) to DIR/udr, where the
# root's own plugins.conf points the UDR engine. DIR/root is the private root,
# DIR/lock its lock folder, DIR/bin holds the program whose folder an embedded
# error log lands in (the client itself, or the loader that starts it).
#
# Exported: FIREBIRD, FIREBIRD_MSG, FIREBIRD_LOCK, ISC_USER. Set:
#   FB_RUN   the prefix that starts any of the cell's programs (the unpacked
#            loader with its library path, or `env LD_LIBRARY_PATH=...`), and
#            for fb3-x86_64 a private mount namespace (see below)
#   FB_BIN   the folder of the cell's programs (gbak, gfix, ...)
#   FB_ISQL  the cell's isql-fb: "${FB_ISQL[@]}" ARGS...
#   ISQL     "${FB_ISQL[@]}" -q under a hard time limit (a thread stuck inside
#            a UDF ignores SIGTERM)
#
# Differences between the cells that this hides:
# - Debian builds the 64-bit Firebird 3 with absolute plugin, message and
#   character-set paths that FIREBIRD does not move. The engine and the UDR
#   engine are named by absolute path in plugins.conf and FIREBIRD_MSG names the
#   message file's folder; for the character sets of intl (WIN1251, KOI8U and
#   the others) the client runs in a private mount namespace where the unpacked
#   firebird folder is overlaid at its compiled-in place
#   /usr/lib/x86_64-linux-gnu/firebird. VELMO_FB_NO_OVERLAY=1 leaves that out
#   (only NONE, OCTETS, ASCII, UNICODE_FSS and UTF8 then exist).
# - Firebird 4 finds plugins, intl and libib_util under FIREBIRD, but refuses a
#   plugins folder reached through a symbolic link, so its root is a hard-linked
#   copy of the unpacked one with its own firebird.conf and plugins.conf. Its
#   packaged firebird.conf has UdfAccess commented out (UDFs refused): the
#   setting is appended. Its programs need Debian 13's C library and start
#   through the unpacked loader, which is copied to DIR/bin.
#
# The test scripts reach it through tests/sql/firebird_env.sh: with
# VELMO_FB_CELL=CELL in the environment, their firebird_env calls fb_env for
# that cell, so every script, its options and its expected output serve every
# cell (tests/sql/run_sql_test.sh takes NAME.fb4.expected instead in a
# Firebird 4 cell where there is one).

_fb_env_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fb_env() {
  local cell=$1 dir=$2 lib=$3 udr_module=${4:-}
  dir=$(realpath -m "$dir")
  case $cell in
    fb3-i386)
      source "$_fb_env_scripts/../tests/sql/firebird_env.sh"
      VELMO_FB_CELL=fb3-i386 firebird_env "$dir" "$lib" "$udr_module"
      unset FIREBIRD_MSG FIREBIRD_LOCK
      FB_ISQL=("$dir/bin/isql-fb")
      return 0 ;;
    fb3-x86_64 | fb4-x86_64 | fb4-i386) ;;
    *) echo "fb_env: unknown cell '$cell' (fb3-i386, fb3-x86_64, fb4-x86_64, fb4-i386)" >&2; return 2 ;;
  esac
  local unpacked triplet series fb
  unpacked=$(bash "$_fb_env_scripts/fb_roots.sh" --root "$cell") || return 1
  case $cell in
    *-x86_64) triplet=x86_64-linux-gnu ;;
    *) triplet=i386-linux-gnu ;;
  esac
  series=${cell:2:1}.0
  fb=$unpacked/usr/lib/$triplet/firebird/$series
  local libs=$unpacked/usr/lib/$triplet

  rm -rf "$dir/root" "$dir/lock"
  mkdir -p "$dir/udf" "$dir/udr" "$dir/bin" "$dir/lock"
  [ "$(realpath "$lib")" = "$dir/udf/libvelmo.so" ] || cp "$lib" "$dir/udf/libvelmo.so"
  if [ -n "$udr_module" ] && [ "$(realpath "$udr_module")" != "$dir/udr/libvelmo_udr.so" ]; then
    cp "$udr_module" "$dir/udr/libvelmo_udr.so"
  fi

  if [ "$series" = 3.0 ]; then
    mkdir -p "$dir/root"
    # Character sets are looked up at the compiled-in path (see above); the
    # copy here serves a run without the overlay as far as it goes.
    cp -a "$fb/intl" "$dir/root/intl"
    sed "s|^UdfAccess = None|UdfAccess = Restrict $dir/udf|" "$fb/firebird.conf" > "$dir/root/firebird.conf"
    printf '%s\n' \
      "Plugin = Engine12 {" "	Module = $fb/plugins/libEngine12.so" "}" "" \
      "Plugin = UDR {" "	Module = $fb/plugins/libudr_engine.so" "	Config = UDR_config" "}" "" \
      "Config = UDR_config {" "	path = $dir/udr" "}" > "$dir/root/plugins.conf"
    # The client runs from a copy in DIR/bin, where its error log then lands.
    cp "$unpacked/usr/bin/isql-fb" "$dir/bin/isql"
    FB_BIN=$unpacked/usr/bin
    FB_RUN=(env "LD_LIBRARY_PATH=$libs")
    if [ "${VELMO_FB_NO_OVERLAY:-}" != 1 ]; then
      printf '%s\n' '#!/bin/sh' \
        '# Runs a program with the unpacked library folder laid over the real one,' \
        '# so that the compiled-in Firebird paths exist.' \
        "mount -t overlay overlay -o lowerdir=$libs:/usr/lib/$triplet /usr/lib/$triplet || exit 125" \
        'exec "$@"' > "$dir/bin/with-overlay"
      chmod +x "$dir/bin/with-overlay"
      FB_RUN=(unshare -m -- "$dir/bin/with-overlay" "${FB_RUN[@]}")
    fi
    FB_ISQL=("${FB_RUN[@]}" "$dir/bin/isql")
    export FIREBIRD_MSG=$fb
  else
    # Hard links keep the copy cheap; cp -a where the cache is on another file
    # system. Files changed below are removed first, never written through a
    # link into the cache.
    cp -al "$fb" "$dir/root" 2>/dev/null || { rm -rf "$dir/root"; cp -a "$fb" "$dir/root"; }
    rm -f "$dir/root/firebird.conf" "$dir/root/plugins.conf"
    # service-port.conf is made by the server package's install script.
    { sed 's|^include service-port.conf|#&|' "$fb/firebird.conf"
      echo "UdfAccess = Restrict $dir/udf"
    } > "$dir/root/firebird.conf"
    sed 's|^\([[:space:]]*path = \)\$(dir_plugins)/udr$|\1'"$dir/udr"'|' "$fb/plugins.conf" > "$dir/root/plugins.conf"
    grep -q "path = $dir/udr\$" "$dir/root/plugins.conf" || {
      echo "fb_env: no UDR path to replace in $fb/plugins.conf" >&2; return 1; }
    local loader
    loader=$(ls "$libs"/ld-linux*.so.2 | head -n 1)
    cp "$loader" "$dir/bin/ld.so"
    FB_BIN=$unpacked/usr/lib/firebird/$series/bin
    FB_RUN=("$dir/bin/ld.so" --library-path "$libs")
    FB_ISQL=("${FB_RUN[@]}" "$FB_BIN/isql-fb")
    export FIREBIRD_MSG=$dir/root
  fi
  export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" ISC_USER=SYSDBA
  ISQL=(timeout -k 5 300 "${FB_ISQL[@]}" -q)
}
