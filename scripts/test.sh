#!/usr/bin/env bash
# Builds libvelmo and runs every test: unit tests, ABI tests on the loaded
# library, and SQL tests in the embedded Firebird 3 engine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
