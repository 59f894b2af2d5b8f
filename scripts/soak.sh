#!/usr/bin/env bash
# A longer soak of a real Firebird 3 server with the library: the test
# command's one-minute soak (tests/server/run_soak.sh), run for SECONDS
# (default 600). Rounds of client processes call all 26 functions with every
# answer checked, one client is killed with SIGKILL mid-statement, and the
# error log and the server's memory are checked at the end (the library's
# passes against the same clients' passes against a control module). It runs for each
# edition in turn, the UDF edition (libvelmo.so) and then the UDR edition
# (libvelmo_udr.so), each for SECONDS against a server of its own.
# Usage: bash scripts/soak.sh [SECONDS]
set -euo pipefail
seconds=${1:-600}
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)" --target velmo velmo_udr concurrency_client \
  velmo_control velmo_udr_control
# The server's own limit: the soak overruns SECONDS by up to one round.
for edition in udf udr; do
  VELMO_SOAK_EDITION=$edition bash tests/server/with_server.sh --udr-module build/libvelmo_udr.so \
    build/libvelmo.so $((seconds + 600)) \
    bash tests/server/run_soak.sh build/tests/concurrency/concurrency_client \
    build/tests/server/libvelmo_control.so build/tests/server/libvelmo_udr_control.so "$seconds"
done
