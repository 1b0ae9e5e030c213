#!/usr/bin/env bash
# Builds the fuzzers with clang and libFuzzer into build-fuzz/ and runs each of them, all at once,
# for SECONDS seconds (default 60), starting from the saved inputs in fuzz/corpus/<name>/. New
# inputs that reach new code go to build-fuzz/fuzz/found/<name>/; a failing input is saved as
# build-fuzz/fuzz/crash-<name>-* and the script fails. Usage: fuzz/run.sh [SECONDS] [NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
dir=build-fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DMITSUKETAROU_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMITSUKETAROU_WERROR=ON >/dev/null
cmake --build "$dir" -j "${MITSUKETAROU_JOBS:-6}"

names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd fuzz/corpus && ls))
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for name in "${names[@]}"; do
    mkdir -p "$dir/fuzz/found/$name"
    # -max_total_time bounds the run; the timeout is a second guard should a run not stop.
    timeout $((seconds + 60)) "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$dir/fuzz/crash-$name-" "$dir/fuzz/found/$name" "fuzz/corpus/$name" \
        >"$dir/fuzz/$name.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!names[@]}"; do
    if wait "${pids[$i]}"; then
        echo "fuzz ${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz/${names[$i]}.log" | grep -o '[0-9]*$') runs, no finding"
    else
        status=1
        echo "fuzz ${names[$i]}: FINDING, see $dir/fuzz/${names[$i]}.log" >&2
        tail -n 40 "$dir/fuzz/${names[$i]}.log" >&2
    fi
done
exit $status
