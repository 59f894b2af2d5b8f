#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang, i386, ASan + UBSan) and runs
# each for the given number of seconds (default 10), starting from the
# committed seed corpus fuzz/corpus/<target>/. New inputs collect in a
# temporary folder, so the committed corpus stays as it is; a failing input
# is kept in build-fuzz/artifacts/. Prints executions and corpus size per
# target. Usage: bash scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-10}

CXX=${FUZZ_CXX:-clang++-14} cmake -S fuzz -B build-fuzz >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/artifacts

status=0
summary=""
for target in fuzz_text fuzz_inplace fuzz_lists fuzz_blob fuzz_log; do
  mkdir -p "$work/$target/corpus" "$work/$target/bin"
  # ProtError writes beside its executable: run a copy from the temporary
  # folder so that the log lands there and goes away with it.
  cp "build-fuzz/$target" "$work/$target/bin/"
  log="$work/$target/output.txt"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$work/$target/bin/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build-fuzz/artifacts/$target-" \
      "$work/$target/corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    echo "== $target FAILED; its output:"
    tail -n 60 "$log"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  corpus=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -n 1 | sed 's/corp: //')
  summary+=$(printf '%-14s %12s executions in %ss, corpus %s (inputs/bytes)' \
    "$target" "${runs:-?}" "$seconds" "${corpus:-?}")$'\n'
done
printf '%s' "$summary"
exit $status
