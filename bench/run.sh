#!/usr/bin/env bash
# Builds and runs every benchmark, on this machine, in one go: RunSearch (Google Benchmark), the
# command-line search against grep, wc, awk and iconv (hyperfine), and the window (QtTest,
# offscreen). The 100-times file and the worst-case file are made while they run.
#
#   bash bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run test
jobs=${MITSUKETAROU_JOBS:-$(nproc)}
cmake --preset default
cmake --build --preset default -j "$jobs"

echo "== RunSearch (Google Benchmark)"
build/bench/search_bench
echo
echo "== The command-line search against standard tools (hyperfine)"
bash bench/Compare.sh build
echo
echo "== The window (QtTest, offscreen)"
QT_QPA_PLATFORM=offscreen build/bench/window_bench/window_bench
