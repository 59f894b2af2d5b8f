#!/usr/bin/env bash
# Runs one test command against a private Firebird SuperServer
# (server_env.sh; the packaged i386 Firebird 3 by default, or the server of
# the cell VELMO_FB_CELL names: fb3-x86_64, fb4-x86_64, fb4-i386, whose
# clients the test command then uses too) that has LIBRARY as its UDF library, and
# with --udr-module UDR_MODULE (libvelmo_udr.so) that module where its UDR
# engine looks, as a remote client:
# the command sees VELMO_SERVER_ADDRESS, VELMO_SERVER_DIR, ISC_USER and
# ISC_PASSWORD. Afterwards the server must still be running and answer a new
# connection. The server is always stopped, and the command gets SECONDS at
# most (the server itself a little more).
#
# Usage: with_server.sh [--udr-module UDR_MODULE] LIBRARY SECONDS COMMAND [ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
udr_module=
if [ "${1:-}" = --udr-module ]; then
  udr_module=$(realpath "$2")
  shift 2
fi
lib=$(realpath "$1")
seconds=$2
shift 2

source "$here/server_env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-server.XXXXXX")
trap 'server_stop; rm -rf "$work"' EXIT
chmod 711 "$work"  # the server's account must reach its folder inside
server_start "$work/server" "$lib" $((seconds + 60)) "$udr_module"

status=0
timeout -k 5 "$seconds" "$@" || status=$?
if [ "$status" = 124 ] || [ "$status" = 137 ]; then
  echo "FAIL: the test did not finish within $seconds s" >&2
fi

# The server must have survived the test and still take new connections.
if ! server_alive; then
  echo "FAIL: the server process is gone" >&2
  cat "$work/server/server.out" >&2
  exit 1
fi
probe=$(printf 'SELECT 1 + 1 FROM RDB$DATABASE;\n' |
  timeout -k 5 30 isql-fb -q "$VELMO_SERVER_ADDRESS:$VELMO_SERVER_DIR/db/security3.fdb" 2>&1) || true
if ! grep -qE '^ *2 *$' <<< "$probe"; then
  echo "FAIL: the server no longer answers a new connection:" >&2
  echo "$probe" >&2
  exit 1
fi
echo "server: still running and answering after the test"
exit "$status"
