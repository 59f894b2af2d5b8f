# Sourced by the scripts that run tests through a real Firebird server.
#
#   server_start DIR LIBRARY SECONDS [UDR_MODULE]
#       Starts a private SuperServer in DIR (a new, empty folder): the packaged
#       server binary of the test's cell (VELMO_FB_CELL: fb3-i386, the
#       default, fb3-x86_64, fb4-x86_64 or fb4-i386) copied to DIR/bin, so that its error log
#       (LOG_ERROR) lands in DIR/bin/dbErrors.log; a private root DIR/root
#       whose firebird.conf listens on a free port of 127.0.0.1 only and lets
#       UDFs load from DIR/udf only (LIBRARY is copied there), and whose
#       plugins.conf has the UDR engine load modules from DIR/udr (UDR_MODULE,
#       libvelmo_udr.so, is copied there when given); its own
#       security database with a SYSDBA password made up for this run; its own
#       lock and temporary folders. As root the server runs as the system user
#       velmo-test (created when absent); when that cannot work it runs as
#       root and says so. The server stops by itself after SECONDS even if
#       nobody stops it. Returns once the server accepts connections.
#       In fb3-x86_64 the binary comes from firebird3.0-server:amd64 and the
#       rest (client library, engine, UDR engine, character sets) from the
#       64-bit Firebird 3 root of scripts/fb_roots.sh, set up by
#       scripts/fb_env.sh: the server then runs in a private mount namespace
#       where that root lies at the paths Debian compiled into it.
#       In fb4-x86_64 and fb4-i386 the binary comes from Debian 13's
#       firebird4.0-server of that architecture and the rest from the cell's
#       Firebird 4 root (scripts/fb_roots.sh), copied into DIR/root by
#       scripts/fb_env.sh; the server starts through that root's loader
#       (Debian 13's C library), copied to DIR/bin/ld.so.
#       Exports VELMO_SERVER_ADDRESS (host/port, as in "host/port:/path"),
#       VELMO_SERVER_DIR, VELMO_SERVER_PID, ISC_USER and ISC_PASSWORD.
#   server_alive
#       True while the server process is running.
#   server_rss_kb
#       The server's resident memory (VmRSS) in kB.
#   server_stop
#       Stops the server: SIGTERM, then SIGKILL if it has not gone within
#       1 s. Safe to call twice, and when the server never started.

server_env_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
VELMO_SERVER_PID=
server_launcher_pid=

# Whether something on this machine listens on TCP port $1 (any address).
server_port_taken() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p=":$hex" 'FNR > 1 && $4 == "0A" && substr($2, length($2) - 4) == p { found = 1 }
                    END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# Whether process $1 has a listening socket on TCP port $2.
server_listens() {
  local pid=$1 hex inode
  hex=$(printf '%04X' "$2")
  for inode in $(awk -v p=":$hex" 'FNR > 1 && $4 == "0A" && substr($2, length($2) - 4) == p { print $10 }' \
                   /proc/net/tcp /proc/net/tcp6 2>/dev/null); do
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "socket:\[$inode\]"; then
      return 0
    fi
  done
  return 1
}

# The process running the private copy of the server binary, found by its
# executable: this also shows that /proc/<pid>/exe is that copy.
# A Firebird 4 server runs through the copy of Debian 13's loader in DIR/bin
# (its executable is then that loader, started with the copy of the server
# binary as its program).
server_is() {
  local exe
  exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
  [ "$exe" = "$VELMO_SERVER_DIR/bin/firebird" ] && return 0
  [ "$exe" = "$VELMO_SERVER_DIR/bin/ld.so" ] &&
    tr '\0' '\n' < "/proc/$1/cmdline" 2>/dev/null | grep -qxF "$VELMO_SERVER_DIR/bin/firebird"
}

server_find_pid() {
  local p
  for p in /proc/[0-9]*; do
    if server_is "${p#/proc/}"; then
      echo "${p#/proc/}"
      return 0
    fi
  done
  return 1
}

server_alive() {
  [ -n "$VELMO_SERVER_PID" ] && server_is "$VELMO_SERVER_PID"
}

server_rss_kb() {
  awk '$1 == "VmRSS:" { print $2 }' "/proc/$VELMO_SERVER_PID/status"
}

# Chooses the account the server runs as: velmo-test when running as root and
# that account can work in DIR; otherwise the current account. Sets
# server_user and prints a line saying which.
server_pick_user() {
  local dir=$1 why=
  server_user=$(id -un)
  if [ "$(id -u)" -ne 0 ]; then
    echo "server: runs as $server_user (the invoking account, not root)"
    return 0
  fi
  if ! getent passwd velmo-test > /dev/null; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin velmo-test 2> /dev/null || true
  fi
  if ! getent passwd velmo-test > /dev/null; then
    why="the account velmo-test does not exist and could not be created"
  elif ! chown -R velmo-test:velmo-test "$dir" 2> /dev/null; then
    why="$dir cannot be given to velmo-test"
  elif ! setpriv --reuid=velmo-test --regid=velmo-test --init-groups \
         test -w "$dir/db" -a -r "$dir/udf/libvelmo.so" -a -x "$dir/bin/firebird" 2> /dev/null; then
    why="velmo-test cannot switch to or reach $dir"
  fi
  if [ -n "$why" ]; then
    chown -R root:root "$dir"
    echo "server: NOTE: runs as root: $why"
    return 0
  fi
  server_user=velmo-test
  echo "server: runs as velmo-test (unprivileged system account)"
}

server_start() {
  local dir=$1 lib=$2 seconds=$3 udr_module=${4:-}
  local fb=/usr/lib/i386-linux-gnu/firebird/3.0 binary port attempt waited f
  local cell=${VELMO_FB_CELL:-fb3-i386}
  # The prefix that starts the cell's programs, its embedded isql-fb, and the
  # variables they need beside FIREBIRD and FIREBIRD_LOCK.
  # run goes before the switch to the server's account (a mount namespace
  # needs root), loader right before the server binary (Debian 13's C library
  # for Firebird 4).
  local run=() loader=() isql=(isql-fb) fb_vars=()
  case $cell in
    fb3-i386) binary=$(bash "$server_env_dir/fetch_server.sh" i386) || return 1 ;;
    fb3-x86_64) binary=$(bash "$server_env_dir/fetch_server.sh" amd64) || return 1 ;;
    fb4-x86_64) binary=$(bash "$server_env_dir/fetch_server.sh" amd64 4.0) || return 1 ;;
    fb4-i386) binary=$(bash "$server_env_dir/fetch_server.sh" i386 4.0) || return 1 ;;
    *) echo "server: FAIL no server for the cell '$cell' (fb3-i386, fb3-x86_64, fb4-x86_64, fb4-i386)" >&2
       return 1 ;;
  esac
  VELMO_SERVER_DIR=$(realpath "$dir")
  dir=$VELMO_SERVER_DIR
  mkdir -p "$dir/bin" "$dir/root/intl" "$dir/udf" "$dir/udr" "$dir/lock" "$dir/tmp" "$dir/db"
  chmod 755 "$dir"
  if [ "$cell" = fb3-i386 ]; then
    cp "$lib" "$dir/udf/libvelmo.so"
    [ -z "$udr_module" ] || cp "$udr_module" "$dir/udr/libvelmo_udr.so"
    # Plugins, messages and libraries come from the installed server core; the
    # character-set module must sit in a real intl folder (a linked folder
    # leaves only the built-in character sets).
    for f in plugins lib firebird.msg; do ln -sfn "$fb/$f" "$dir/root/$f"; done
    # The packaged plugins.conf has the UDR engine look in the system's
    # plugins/udr; only the first "path" of its configuration counts, so the
    # root gets its own.
    printf 'Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n\nConfig = UDR_config {\n\tpath = %s\n}\n' \
      "$dir/udr" > "$dir/root/plugins.conf"
    cp "$fb/intl/libfbintl.so" "$fb/intl/fbintl.conf" "$dir/root/intl/"
  else
    # The cell's embedded root in DIR/root, its plugins.conf naming the engine
    # and the UDR engine (looking in DIR/udr) by absolute path; LIBRARY and
    # UDR_MODULE go to DIR/udf and DIR/udr. Its variables are handed to the
    # server and to isql-fb below, not left to the caller's test command.
    source "$server_env_dir/../../scripts/fb_env.sh"
    fb_env "$cell" "$dir" "$lib" "$udr_module" || return 1
    isql=("${FB_ISQL[@]}") fb_vars=("FIREBIRD_MSG=$FIREBIRD_MSG")
    case $cell in
      fb3-*) run=("${FB_RUN[@]}") ;;
      *)
        loader=("${FB_RUN[@]}")
        # The root is a hard-linked copy of the cache's; the server's account
        # gets DIR below, so the root becomes files of its own first.
        cp -a "$dir/root" "$dir/root.own" && rm -rf "$dir/root" && mv "$dir/root.own" "$dir/root" ;;
    esac
    unset FIREBIRD FIREBIRD_LOCK FIREBIRD_MSG
    mkdir -p "$dir/tmp" "$dir/db"
  fi
  cp "$binary" "$dir/bin/firebird"
  cat > "$dir/root/databases.conf" <<EOF
security.db = $dir/db/security3.fdb
EOF
  # A password nobody else knows: the server is reachable by every local
  # account for as long as it runs.
  ISC_USER=SYSDBA
  ISC_PASSWORD=$(tr -dc 'A-Za-z0-9' < /dev/urandom | head -c 20 || true)
  export ISC_USER ISC_PASSWORD VELMO_SERVER_DIR

  # The security database: created and given its SYSDBA by the embedded
  # engine, before the server runs (its own lock folder, so no lock file of
  # this step is left for the server's account).
  server_conf() {
    cat <<EOF
ServerMode = Super
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $1
UdfAccess = Restrict $dir/udf
SecurityDatabase = $dir/db/security3.fdb
DefaultDbCachePages = 128
EOF
  }
  server_conf 0 > "$dir/root/firebird.conf"
  mkdir -p "$dir/setup-lock"
  cat > "$dir/security.sql" <<EOF
SET BAIL ON;
CREATE DATABASE '$dir/db/security3.fdb';
COMMIT;
CREATE USER SYSDBA PASSWORD '$ISC_PASSWORD' USING PLUGIN Srp;
COMMIT;
EOF
  if ! (cd "$dir" && env FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/setup-lock" "${fb_vars[@]}" \
          timeout -k 5 60 "${isql[@]}" -q -i "$dir/security.sql") > "$dir/security.out" 2>&1; then
    cat "$dir/security.out" >&2
    echo "server: FAIL could not make the security database" >&2
    return 1
  fi
  rm -rf "$dir/setup-lock" "$dir/security.sql"

  server_pick_user "$dir"
  local as_user=()
  if [ "$server_user" = velmo-test ]; then
    as_user=(setpriv --reuid=velmo-test --regid=velmo-test --init-groups)
  fi

  # A port nobody listens on; should another program take it first, the
  # server cannot bind and another port is tried.
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    server_port_taken "$port" && continue
    server_conf "$port" > "$dir/root/firebird.conf"
    # timeout: the server ends by itself after SECONDS, even when the script
    # that started it was killed.
    env FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp" HOME="$dir" "${fb_vars[@]}" \
      "${run[@]}" "${as_user[@]}" timeout -k 5 "$seconds" "${loader[@]}" "$dir/bin/firebird" \
      > "$dir/server.out" 2>&1 < /dev/null &
    server_launcher_pid=$!
    VELMO_SERVER_PID=
    for waited in $(seq 1 150); do
      sleep 0.1
      [ -n "$VELMO_SERVER_PID" ] || VELMO_SERVER_PID=$(server_find_pid) || VELMO_SERVER_PID=
      if [ -n "$VELMO_SERVER_PID" ] && server_listens "$VELMO_SERVER_PID" "$port"; then
        VELMO_SERVER_ADDRESS=127.0.0.1/$port
        export VELMO_SERVER_ADDRESS VELMO_SERVER_PID
        echo "server: pid $VELMO_SERVER_PID, $dir/bin/firebird, listening on 127.0.0.1:$port"
        return 0
      fi
      kill -0 "$server_launcher_pid" 2> /dev/null || break
    done
    echo "server: no listener on port $port after $((waited / 10)) s; trying another port" >&2
    cat "$dir/server.out" >&2
    server_stop
  done
  echo "server: FAIL the server did not start" >&2
  return 1
}

server_stop() {
  local n
  if [ -n "$server_launcher_pid" ]; then
    [ -n "$VELMO_SERVER_PID" ] || VELMO_SERVER_PID=$(server_find_pid) || VELMO_SERVER_PID=
    # This server often lets SIGTERM pass without shutting down (seen still
    # running a minute later); its databases are thrown away with DIR, so
    # after a short grace it is killed.
    if server_alive; then kill -TERM "$VELMO_SERVER_PID" 2> /dev/null || true; fi
    for n in $(seq 1 10); do
      kill -0 "$server_launcher_pid" 2> /dev/null || break
      sleep 0.1
    done
    if server_alive; then kill -KILL "$VELMO_SERVER_PID" 2> /dev/null || true; fi
    kill -KILL "$server_launcher_pid" 2> /dev/null || true
    { wait "$server_launcher_pid"; } 2> /dev/null || true
  fi
  server_launcher_pid=
  VELMO_SERVER_PID=
}
