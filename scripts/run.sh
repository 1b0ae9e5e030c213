#!/usr/bin/env bash
# Builds the program, places the shipped BankData.csv beside it and opens the window. Installs
# missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMITSUKETAROU_WERROR=ON
cmake --build build -j "${MITSUKETAROU_JOBS:-$(nproc)}"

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
