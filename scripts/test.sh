#!/usr/bin/env bash
# Builds libvelmo and runs every test: unit tests, ABI tests on the loaded
# library, memory-exhaustion tests, SQL, BLOB and concurrency tests in the
# embedded Firebird 3 engine; the same for the x86-64 build, and the engine
# tests of each other server (Firebird 3 x86-64, Firebird 4 x86-64 and i386);
# then again under AddressSanitizer and UBSan, and a short fuzz run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

# Each step's wall time is printed as it ends and once more at the end.
started=$SECONDS
times=()
step() {
  local name=$1 t0=$SECONDS
  shift
  "$@"
  times+=("$(printf '%5d s  %s' $((SECONDS - t0)) "$name")")
  echo "== $name: $((SECONDS - t0)) s"
}
step setup bash scripts/setup.sh
# The private Firebird roots of the other cells of the support matrix
# (Firebird 3 x86-64, Firebird 4 x86-64 and i386), unpacked from Debian's
# packages into /var/cache/velmo-test on the first run and reused after.
step "Firebird roots" bash -c 'bash scripts/fb_roots.sh >/dev/null'
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=ON >/dev/null
step "i386 build" cmake --build build -j"$(nproc)"
step "i386 tests" ctest --test-dir build --output-on-failure -j"$(nproc)"
# The x86-64 build, against the 64-bit Firebird 3 root: its unit, ABI and
# memory-exhaustion tests and the Firebird 3 and 4 x86-64 cells (fb3_x86_64_*,
# fb4_x86_64_*). The i386 build above ran the host's Firebird 3 and Firebird 4
# i386 (fb4_i386_*).
build64_args=$(bash scripts/fb_roots.sh --cmake-args)
cmake -S . -B build64 -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=ON $build64_args >/dev/null
step "x86-64 build" cmake --build build64 -j"$(nproc)"
step "x86-64 tests" ctest --test-dir build64 --output-on-failure -j"$(nproc)"
# The .deb files (cpack -G DEB) of each build in a Debian 12 root of its
# architecture (i386, amd64) with the packaged server; each root is made once
# by debootstrap into /var/cache/velmo-test.
step packages bash tests/package/run.sh build build64

# The unit, ABI and memory-exhaustion tests again, in a build with
# AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer: any
# report fails the run. The concurrency tests run there too: the sanitized
# library called from many threads and processes inside the engine.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_TESTS=ON \
  -DVELMO_SANITIZE=address,undefined >/dev/null
step "i386 sanitizer build" cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  step "i386 sanitizer tests" ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -R '^(unit|abi|faults|concurrency_.*)$'
# The same for the x86-64 build (its concurrency test in 64-bit Firebird 3).
cmake -S . -B build-asan64 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_TESTS=ON \
  -DVELMO_SANITIZE=address,undefined $build64_args >/dev/null
step "x86-64 sanitizer build" cmake --build build-asan64 -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  step "x86-64 sanitizer tests" ctest --test-dir build-asan64 --output-on-failure -j"$(nproc)" \
  -R '^(unit|abi|faults|udr_front|fb_roots|fb3_x86_64_concurrency_threads)$'

# A short fuzz run: every fuzz target for a few seconds from its seed corpus
# (a longer run: bash scripts/fuzz.sh 300).
step fuzz bash scripts/fuzz.sh 8

echo "== all tests passed in $((SECONDS - started)) s:"
printf '%s\n' "${times[@]}"
