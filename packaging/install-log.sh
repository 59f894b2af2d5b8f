#!/bin/sh
# Sets up and checks the file that LOG_ERROR appends to.
#
# The library writes dbErrors.log in the folder of the server's executable
# (/usr/sbin for Debian's firebird3.0-server), following a symbolic link
# there, and only when the server's user may write it. That folder belongs to
# root, so a server running as `firebird` loses every line unless the file is
# made for it. This script keeps the log under /var/log and links it from the
# executable's folder:
#
#   /usr/sbin/dbErrors.log -> /var/log/firebird/dbErrors.log  (firebird, 0640)
#
# Without --check it creates what is missing: the log file (owned by the
# server's user and its group, mode 0640) and the link. Anything already in
# the link's place is left as it is, and the script says so. Then, and with
# --check alone, it checks that the server's user can write the file the
# library will open, and says why not when it cannot.
#
# Usage (as root):
#   install-log.sh [--check] [--user USER] [--server PATH] [--log PATH]
# Defaults: --user firebird  --server /usr/sbin/firebird
#           --log /var/log/firebird/dbErrors.log
# Exit status: 0 when the server's user can write the log, 1 when it cannot,
# 2 for a wrong command line.

set -u

check_only=0
user=firebird
server=/usr/sbin/firebird
log=/var/log/firebird/dbErrors.log

usage() {
  echo "usage: $0 [--check] [--user USER] [--server PATH] [--log PATH]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --check) check_only=1 ;;
    --user) [ $# -ge 2 ] || usage; user=$2; shift ;;
    --server) [ $# -ge 2 ] || usage; server=$2; shift ;;
    --log) [ $# -ge 2 ] || usage; log=$2; shift ;;
    *) usage ;;
  esac
  shift
done

case "$server" in /*) ;; *) echo "libvelmo: --server needs an absolute path" >&2; exit 2 ;; esac
case "$log" in /*) ;; *) echo "libvelmo: --log needs an absolute path" >&2; exit 2 ;; esac

say() { echo "libvelmo: $*"; }

if ! id "$user" >/dev/null 2>&1; then
  say "there is no user '$user' (the server's user; give it with --user)."
  exit 1
fi
group=$(id -gn "$user")

# The file the library opens: dbErrors.log beside the server's executable.
place=$(dirname "$server")/dbErrors.log

# Runs a test(1) expression as the server's user: its permissions, not root's,
# decide whether the server can write.
as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$user" -- test "$@"
  elif [ "$(id -un)" = "$user" ]; then
    test "$@"
  else
    say "run this as root (or as $user) to check what $user can write."
    exit 1
  fi
}

if [ ! -e "$server" ]; then
  say "no server executable at $server; the log goes beside the server's executable: give its path with --server."
fi

if [ "$check_only" -eq 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    say "setting up the log needs root (or use --check)."
    exit 1
  fi
  ours=0
  if [ -L "$place" ]; then
    [ "$(readlink "$place")" = "$log" ] && ours=1
  elif [ ! -e "$place" ]; then
    ours=1
  fi
  if [ "$ours" -eq 1 ]; then
    # Nothing in the place yet, or our own link (a reinstall): make sure the
    # log file exists for the server's user, then the link.
    if [ ! -e "$log" ] && [ ! -L "$log" ]; then
      if [ ! -d "$(dirname "$log")" ]; then
        # A new folder only: an existing one (e.g. the server's own
        # /var/log/firebird) keeps its owner and mode.
        install -d -o "$user" -g "$group" -m 0750 "$(dirname "$log")" || exit 1
      fi
      install -o "$user" -g "$group" -m 0640 /dev/null "$log" || exit 1
      say "created $log (owner $user:$group, mode 0640)."
    fi
    if [ ! -L "$place" ]; then
      ln -s "$log" "$place" || exit 1
      say "linked $place -> $log."
    fi
  else
    if [ -L "$place" ]; then
      what="a link to $(readlink "$place")"
    elif [ -f "$place" ]; then
      what="a file"
    else
      what="not a regular file"
    fi
    say "$place already exists ($what) and is left as it is: the server's error lines go there, not to $log."
    say "to keep the log in $log instead: append its lines to $log, then replace it with a link:"
    say "  cat $place >> $log && rm $place && ln -s $log $place"
  fi
fi

# The check: what the library will open, after following links.
target=$(readlink -f "$place" 2>/dev/null || true)
if [ -z "$target" ]; then
  say "CANNOT WRITE: $place is a link to $(readlink "$place"), through a folder that does not exist; LOG_ERROR lines are lost."
  exit 1
fi
if [ -e "$target" ]; then
  if [ ! -f "$target" ]; then
    say "CANNOT WRITE: $target is not a regular file; the library writes only regular files, so LOG_ERROR lines are lost."
    exit 1
  fi
  if ! as_server_user -w "$target"; then
    say "CANNOT WRITE: user $user cannot write $target (owner $(stat -c '%U:%G, mode %a' "$target")); LOG_ERROR lines are lost."
    say "fix: chown $user:$group $target && chmod 0640 $target"
    exit 1
  fi
  say "ok: user $user can write $target; LOG_ERROR lines from a server at $server land there."
  exit 0
fi
# Not there yet: the library creates it on the first line, if it can.
dir=$(dirname "$target")
if [ -d "$dir" ] && as_server_user -w "$dir" && as_server_user -x "$dir"; then
  say "ok: $target does not exist yet; user $user may create it in $dir on the first LOG_ERROR line."
  exit 0
fi
say "CANNOT WRITE: $target does not exist and user $user cannot create it in $dir; LOG_ERROR lines are lost."
if [ "$check_only" -eq 1 ]; then
  say "fix: run this script as root without --check to create the log and its link."
fi
exit 1
