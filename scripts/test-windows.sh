#!/usr/bin/env bash
# The Windows leg of the test command: cross-builds the Windows programs and their tests with
# MinGW-w64 into build-win/ and runs the tests under Wine, in a Wine prefix made for this run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run windows
jobs=${MITSUKETAROU_JOBS:-$(nproc)}
# The Windows window's counts are held against the Linux build's search tool when there is one.
reference=()
[ -x build/bin/mitsuketarou-search ] &&
    reference=(-DMITSUKETAROU_REFERENCE_SEARCH="$PWD/build/bin/mitsuketarou-search")
cmake --preset windows "${reference[@]}"
cmake --build --preset windows -j "$jobs"
# shellcheck source=scripts/wine-prefix.sh
source scripts/wine-prefix.sh
ctest --preset windows -j "$jobs"
