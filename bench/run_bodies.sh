#!/usr/bin/env bash
# Builds and runs the function-body benchmarks (bench/bodies_bench.cpp): every
# body with its heap allocations per call, and the long inputs against
# baselines measured in the same run. Each benchmark is repeated (9 times by
# default) in randomly interleaved order, so that a busy machine slows the
# subject and its baseline alike, and the ratio table at the end is taken
# from the medians of CPU time.
#
# Usage: bash bench/run_bodies.sh [Google Benchmark options...]
#   e.g. bash bench/run_bodies.sh --benchmark_filter='Case|Memcpy'
#        bash bench/run_bodies.sh --benchmark_repetitions=15
# Environment: VELMO_BENCH_BUILD=directory (default build-bench).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
build=${VELMO_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMO_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target bodies_bench >/dev/null
exec "$build/bench/bodies_bench" \
  --benchmark_repetitions=9 \
  --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 \
  --benchmark_color=false \
  "$@"
