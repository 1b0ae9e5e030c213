#!/usr/bin/env bash
# The Windows leg of the test command: cross-builds the Windows programs and their tests with
# MinGW-w64 into build-win/ and runs the tests under Wine, in a Wine prefix made for this run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${MITSUKETAROU_JOBS:-$(nproc)}
# The Windows window's counts are held against the Linux build's search tool when there is one.
reference=()
[ -x build/bin/mitsuketarou-search ] &&
    reference=(-DMITSUKETAROU_REFERENCE_SEARCH="$PWD/build/bin/mitsuketarou-search")
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMITSUKETAROU_WERROR=ON "${reference[@]}"
cmake --build build-win -j "$jobs"
# shellcheck source=scripts/wine-prefix.sh
source scripts/wine-prefix.sh
# A test that fails is run once more before the suite fails: a few tests that drive real
# windows under Xvfb or Wine have been seen to fail once on a machine loaded by several
# builds. A fault that is always there still fails the suite.
ctest --test-dir build-win -j "$jobs" --output-on-failure --timeout 300 --repeat until-pass:2
