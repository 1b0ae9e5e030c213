#!/usr/bin/env bash
# The Windows search tool under Wine against the Linux one on the same searches: the same rows,
# messages and exit status, byte for byte.
#   CompareWithLinux.sh LINUX_TOOL WINDOWS_TOOL WINE_RUN DATA
set -uo pipefail
linux=$1 windows=$2 wine_run=$3 data=$4
if [ ! -x "$linux" ]; then
    echo "The Linux tool $linux is not built (cmake --build build); nothing to compare with."
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

searches=(
    "--bank-code 0005"
    "--branch-code 001"
    "--bank-code 0001 --branch-code 001"
    "--bank-name ﾐｽﾞﾎ"
    "--branch-name ｼﾝｼﾞｭｸ"
    "--branch-name shinjuku"
    "--bank-name みずほ --branch-name ginza"
    "--branch-name ﾁﾕｳｵｳ --raw"
    "--bank-name xyzzy"
    ""
    "--data $scratch/missing/BankData.csv"
    "--bank-code"
)
failed=0
for search in "${searches[@]}"; do
    read -r -a args <<< "$search"
    [[ " $search " == *" --data "* ]] || args=(--data "$data" "${args[@]}")
    "$linux" "${args[@]}" > "$scratch/linux.out" 2> "$scratch/linux.err"
    linux_status=$?
    "$wine_run" "$windows" "${args[@]}" > "$scratch/windows.out" 2> "$scratch/windows.err"
    windows_status=$?
    rows=$(wc -l < "$scratch/linux.out")
    if [ "$linux_status" != "$windows_status" ] || ! cmp -s "$scratch/linux.out" "$scratch/windows.out" ||
        ! cmp -s "$scratch/linux.err" "$scratch/windows.err"; then
        echo "DIFFERS: $search (status $linux_status / $windows_status)"
        diff <(head -c 2000 "$scratch/linux.out"; cat "$scratch/linux.err") \
             <(head -c 2000 "$scratch/windows.out"; cat "$scratch/windows.err") | head -20
        failed=1
    else
        echo "same: ${search:-every row} ($rows rows, status $linux_status)"
    fi
done
exit $failed
