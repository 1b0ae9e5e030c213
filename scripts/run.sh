#!/usr/bin/env bash
# Builds the programs and places the sample BankData.csv beside them. Installs missing Debian
# packages first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

echo
echo "Built build/bin/mitsuketarou-search beside the sample build/bin/BankData.csv."
echo "The window comes in a later version; for now try, for example:"
echo "  build/bin/mitsuketarou-search --bank-name ﾐｽﾞﾎ"
