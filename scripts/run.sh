#!/usr/bin/env bash
# Builds the programs, places the shipped BankData.csv beside them and opens the window. Installs
# the missing Debian packages that building and running need first (scripts/deps.sh run); the
# tests and the benchmarks are left to the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run
cmake --preset programs
cmake --build --preset programs -j "${MITSUKETAROU_JOBS:-$(nproc)}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'TEXT'
The program is built (build/bin/mitsuketarou, with the directory build/bin/BankData.csv beside it),
but there is no display to open its window on: neither DISPLAY nor WAYLAND_DISPLAY is set.
Run it from a desktop session, or on a virtual display:
    xvfb-run -a build/bin/mitsuketarou
TEXT
    exit 1
fi
exec build/bin/mitsuketarou
