#!/bin/sh
# Says whether the server's UdfAccess setting lets it load libvelmo from the
# UDF folder, as the declarations name it (MODULE_NAME 'libvelmo', no folder).
#
# What Firebird 3 does with the setting (seen with Debian's 3.0.11):
# - only the first line that sets it counts (the name is not case-sensitive);
#   a '#' starts a comment;
# - no such line at all means "Restrict UDF";
# - "Restrict" (spelled so) takes a ';'-separated list of folders, relative
#   ones under the server's root; the module is looked up in each listed
#   folder itself, not in folders below it;
# - "None", and also "Full", leave a module named without a folder unfound.
#
# Usage: check-udf-access.sh [--conf FILE] [--root DIR] [--udf-dir DIR]
# Defaults (Debian's Firebird 3.0):
#   --conf /etc/firebird/3.0/firebird.conf
#   --root /usr/lib/<multiarch>/firebird/3.0 of the installed server
#          (i386-linux-gnu or x86_64-linux-gnu; i386 when neither has one)
#   --udf-dir ROOT/UDF
# Exit status: 0 when the folder is allowed, 1 when not, 2 for a wrong
# command line or a missing file.

set -u

conf=/etc/firebird/3.0/firebird.conf
# The server's folder: where its engine is (only one architecture's server
# can be installed).
root=/usr/lib/i386-linux-gnu/firebird/3.0
for dir in /usr/lib/i386-linux-gnu/firebird/3.0 /usr/lib/x86_64-linux-gnu/firebird/3.0; do
  if [ -e "$dir/plugins/libEngine12.so" ]; then root=$dir; break; fi
done
udf_dir=

usage() {
  echo "usage: $0 [--conf FILE] [--root DIR] [--udf-dir DIR]" >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --conf) [ $# -ge 2 ] || usage; conf=$2; shift ;;
    --root) [ $# -ge 2 ] || usage; root=$2; shift ;;
    --udf-dir) [ $# -ge 2 ] || usage; udf_dir=$2; shift ;;
    *) usage ;;
  esac
  shift
done
[ -n "$udf_dir" ] || udf_dir=$root/UDF
udf_dir=$(echo "$udf_dir" | sed 's:/*$::')

if [ ! -r "$conf" ]; then
  echo "libvelmo: cannot read $conf" >&2
  exit 2
fi

# The first line that sets UdfAccess, its value without a comment.
line=$(grep -n -i '^[[:space:]]*UdfAccess[[:space:]]*=' "$conf" | head -n 1)
value=$(echo "${line#*=}" | sed 's/#.*//; s/^[[:space:]]*//; s/[[:space:]]*$//')
where="line ${line%%:*} of $conf"

allowed=0
if [ -z "$line" ]; then
  allowed=1
  where="$conf (no UdfAccess line, so Restrict UDF)"
else
  case "$value" in
    Restrict[[:space:]]*)
      list=${value#Restrict}
      old_ifs=$IFS
      IFS=';'
      # shellcheck disable=SC2086  # split at ';' on purpose
      set -- $list
      IFS=$old_ifs
      for entry in "$@"; do
        entry=$(echo "$entry" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//; s:/*$::')
        case "$entry" in
          "") continue ;;
          /*) ;;
          *) entry=$root/$entry ;;
        esac
        [ "$entry" = "$udf_dir" ] && allowed=1
      done
      ;;
  esac
fi

if [ "$allowed" -eq 1 ]; then
  echo "libvelmo: ok: the server may load libvelmo from $udf_dir ($where)."
  exit 0
fi
echo "libvelmo: the server will refuse libvelmo: $where has 'UdfAccess = $value'."
echo "libvelmo: make that line 'UdfAccess = Restrict UDF' (the folder $udf_dir) and restart the server."
exit 1
