# Sourced by the scripts that run SQL in the embedded Firebird 3 engine.
# Usage: firebird_env DIR LIBRARY [UDR_MODULE]
# Makes DIR/root a private Firebird root whose configuration lets UDFs load
# from DIR/udf only, puts LIBRARY there, and exports FIREBIRD and ISC_USER so
# that isql-fb opens database files in its own process (no server needed).
# With UDR_MODULE (libvelmo_udr.so), the root's own plugins.conf points the
# UDR engine at DIR/udr, which holds that module.
# Also sets FB_RUN, the prefix that starts any other Firebird program or client
# of the engine (empty here), FB_BIN, the folder of gfix, gbak and the rest, and
# FB_ISQL, isql-fb without ISQL's time limit.
# With VELMO_FB_CELL set to another cell of the test matrix (fb3-x86_64,
# fb4-x86_64, fb4-i386), the same is done for that Firebird from its private
# root (scripts/fb_env.sh); LIBRARY and UDR_MODULE must then be of its
# architecture.
firebird_env() {
  case ${VELMO_FB_CELL:-fb3-i386} in
    fb3-i386) ;;
    *)
      source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/fb_env.sh"
      fb_env "$VELMO_FB_CELL" "$@"
      return ;;
  esac
  local dir=$1 lib=$2 udr_module=${3:-}
  FB_RUN=() FB_BIN=/usr/bin
  local fb=/usr/lib/i386-linux-gnu/firebird/3.0
  mkdir -p "$dir/root" "$dir/udf"
  for f in plugins plugins.conf lib firebird.msg; do
    ln -sfn "$fb/$f" "$dir/root/$f"
  done
  # The character-set module is looked up as intl/fbintl relative to the
  # root, so the folder itself must be real (a linked folder leaves every
  # character set but NONE and OCTETS "not installed").
  mkdir -p "$dir/root/intl"
  cp -f "$fb/intl/libfbintl.so" "$fb/intl/fbintl.conf" "$dir/root/intl/"
  sed "s|^UdfAccess = None|UdfAccess = Restrict $dir/udf|" /etc/firebird/3.0/firebird.conf \
    > "$dir/root/firebird.conf"
  cp "$lib" "$dir/udf/libvelmo.so"
  if [ -n "$udr_module" ]; then
    # Only the first "path" of the UDR engine's configuration counts, so the
    # packaged plugins.conf (which names the system folder) is replaced.
    mkdir -p "$dir/udr"
    cp "$udr_module" "$dir/udr/libvelmo_udr.so"
    rm -f "$dir/root/plugins.conf"
    printf 'Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n\nConfig = UDR_config {\n\tpath = %s\n}\n' \
      "$dir/udr" > "$dir/root/plugins.conf"
  fi
  export FIREBIRD="$dir/root" ISC_USER=SYSDBA
  # The client runs from a copy in DIR/bin: an embedded engine's error log
  # (LOG_ERROR) lands beside the client's executable, so it stays in DIR
  # instead of /usr/bin.
  mkdir -p "$dir/bin"
  cp "$(command -v isql-fb)" "$dir/bin/isql-fb"
  # A thread stuck inside a UDF ignores SIGTERM: every run gets a hard limit.
  FB_ISQL=("$dir/bin/isql-fb")
  ISQL=(timeout -k 5 300 "${FB_ISQL[@]}" -q)
}

# Creates the database DB (a file, or host:path through a server) with default
# character set NONE, runs the declarations script DECLARATIONS in it, and
# turns off forced writes, so that the load tests' threads spend their time in
# the calls rather than waiting for fsync. WORK holds the setup script and is
# isql's working folder. Call after firebird_env (it uses ISQL, FB_RUN and
# FB_BIN).
# Usage: declared_database WORK DB DECLARATIONS
declared_database() {
  local work=$1 db=$2 declarations=$3
  local setup
  setup=$(mktemp "$work/setup.XXXXXX.sql")
  cat > "$setup" <<SQL
SET BAIL ON;
CREATE DATABASE '$db' DEFAULT CHARACTER SET NONE;
INPUT '$declarations';
COMMIT;
SQL
  (cd "$work" && "${ISQL[@]}" -i "$setup")
  timeout -k 5 60 "${FB_RUN[@]}" "$FB_BIN/gfix" -write async "$db"
}
