#!/usr/bin/env bash
# Every .exe the install puts into the portable folder imports only Windows' own DLLs, and the
# check refuses a program that imports zlib1.dll.
# Usage: ShippedImportsTest.sh BUILD_DIR windows-imports.sh ZLIB_DLL_PROGRAM
set -euo pipefail
build=$1 check=$2 zlib_program=$3

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cmake --install "$build" --prefix "$folder/portable" >/dev/null
shipped=$(find "$folder/portable" -iname '*.exe' | wc -l)
[ "$shipped" -ge 2 ] || { echo "FAIL: only $shipped programs installed" >&2; exit 1; }
bash "$check" "$folder/portable" || { echo "FAIL: a shipped program needs a DLL Windows lacks" >&2; exit 1; }

if bash "$check" "$zlib_program" 2>"$folder/refused"; then
    echo "FAIL: the check let a program that imports zlib1.dll through" >&2
    exit 1
fi
grep -q 'imports zlib1.dll, which Windows does not have' "$folder/refused" || {
    echo "FAIL: the refusal does not name zlib1.dll:" >&2
    cat "$folder/refused" >&2
    exit 1
}
echo "$shipped shipped programs import only Windows' DLLs; zlib1.dll is refused"
