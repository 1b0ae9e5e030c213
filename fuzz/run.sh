#!/usr/bin/env bash
# Builds the fuzzers with clang and libFuzzer into build-fuzz/ (the fuzz preset) and runs each of
# them for SECONDS seconds (default 60), MITSUKETAROU_JOBS of them at once, starting from the saved
# inputs in fuzz/corpus/<name>/. New inputs that reach new code go to build-fuzz/fuzz/found/<name>/;
# a failing input is saved as build-fuzz/fuzz/crash-<name>-* and the script fails.
# Usage: fuzz/run.sh [SECONDS] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run test
seconds=${1:-60}
shift || true
dir=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${MITSUKETAROU_JOBS:-6}"

names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd fuzz/corpus && ls))
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# At most MITSUKETAROU_JOBS fuzzers run at once (default: all of them); each runs for SECONDS, so
# they go in rounds of that many.
at_once=${MITSUKETAROU_JOBS:-${#names[@]}}
[ "$at_once" -ge 1 ] || at_once=1
status=0
for ((first = 0; first < ${#names[@]}; first += at_once)); do
    round=("${names[@]:first:at_once}")
    pids=()
    for name in "${round[@]}"; do
        mkdir -p "$dir/fuzz/found/$name"
        # -max_total_time bounds the run; the timeout is a second guard should a run not stop.
        timeout $((seconds + 60)) "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
            -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
            -artifact_prefix="$dir/fuzz/crash-$name-" "$dir/fuzz/found/$name" "fuzz/corpus/$name" \
            >"$dir/fuzz/$name.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!round[@]}"; do
        name=${round[$i]}
        if wait "${pids[$i]}"; then
            echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz/$name.log" | grep -o '[0-9]*$') runs, no finding"
        else
            status=1
            echo "fuzz $name: FINDING, see $dir/fuzz/$name.log" >&2
            tail -n 40 "$dir/fuzz/$name.log" >&2
        fi
    done
done
exit $status
