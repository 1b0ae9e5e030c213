#!/usr/bin/env bash
# Checks that Windows programs import only DLLs that every Windows has, so that none of them
# stops on a machine with nothing else installed (as one importing zlib1.dll would, with
# c0000135; Wine brings DLLs of its own and would not show it).
#
# Usage: windows-imports.sh PROGRAM.exe | FOLDER ...
#   a FOLDER stands for every .exe and .dll in it, at any depth
# Prints each program with the DLLs it imports; exits 1, naming them, when a program imports a
# DLL that is not Windows' own, or when a name is no program.
set -euo pipefail

objdump=${MITSUKETAROU_OBJDUMP:-x86_64-w64-mingw32-objdump}
command -v "$objdump" >/dev/null || {
    echo "windows-imports.sh: $objdump not found (binutils-mingw-w64-x86-64)" >&2
    exit 1
}
[ $# -gt 0 ] || { sed -n '6,9s/^# \{0,1\}//p' "$0" >&2; exit 2; }

# The system's own DLLs the programs may use: the kernel, the window system and its common
# controls, the input method, the shell, COM, the C runtime every Windows carries (msvcrt), the
# cryptography and HTTP services.
system_dlls=(advapi32 bcrypt comctl32 comdlg32 crypt32 gdi32 imm32 kernel32 msvcrt ntdll ole32
    oleaut32 secur32 shell32 shlwapi user32 uxtheme version winhttp ws2_32)
system=" ${system_dlls[*]/%/.dll} "

programs=()
for name in "$@"; do
    if [ -d "$name" ]; then
        while IFS= read -r -d '' file; do programs+=("$file"); done \
            < <(find "$name" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | sort -z)
    else
        programs+=("$name")
    fi
done
[ ${#programs[@]} -gt 0 ] || { echo "windows-imports.sh: no program in $*" >&2; exit 1; }

status=0
for program in "${programs[@]}"; do
    if ! headers=$("$objdump" -p "$program" 2>&1) || ! grep -q '^Magic.*PE32' <<<"$headers"; then
        echo "windows-imports.sh: $program is not a Windows program" >&2
        status=1
        continue
    fi
    # Both the import table and the delay-load table name their DLLs as "DLL Name: X".
    dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr -d '\r' | sort -fu)
    foreign=()
    while IFS= read -r dll; do
        [ -n "$dll" ] || continue
        [[ $system == *" ${dll,,} "* ]] || foreign+=("$dll")
    done <<<"$dlls"
    echo "$program:" $dlls
    if [ ${#foreign[@]} -gt 0 ]; then
        echo "windows-imports.sh: $program imports ${foreign[*]}, which Windows does not have" >&2
        status=1
    fi
done
exit $status
