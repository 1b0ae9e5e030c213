#!/usr/bin/env bash
# The Windows importer under Wine (its own tar reader on zlib) against the Linux one (libarchive)
# on every crafted package archive of tests/common/CraftedArchives.h: the same exit status, report,
# messages and written directory, byte for byte (the milliseconds of the report aside). The
# archive whose end block is followed by 3 GB of zeros must be read in under a second by both,
# by the importers' own count.
#   ArchivesMatchLinux.sh LINUX_IMPORT CRAFTED_ARCHIVES WINDOWS_IMPORT WINE_RUN
set -uo pipefail
linux=$1 crafted=$2 windows=$3 wine_run=$4
for program in "$linux" "$crafted"; do
    if [ ! -x "$program" ]; then
        echo "The Linux build's $program is not built (cmake --build build); nothing to compare with."
        exit 77
    fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/archives"
"$crafted" "$scratch/archives" || exit 1

# The report's time is the one figure that differs from run to run.
report() { sed -E 's/(バイト、)[0-9]+( ミリ秒)/\1…\2/' "$1"; }
milliseconds() { sed -nE 's/.*バイト、([0-9]+) ミリ秒.*/\1/p' "$1"; }

failed=0
count=0
for archive in "$scratch"/archives/*; do
    name=$(basename "$archive")
    for side in linux windows; do
        rm -rf "$scratch/$side" && mkdir "$scratch/$side" && cp "$archive" "$scratch/$side/"
    done
    (cd "$scratch/linux" && "$linux" "$name" BankData.csv >out 2>err)
    linux_status=$?
    (cd "$scratch/windows" && "$wine_run" "$windows" "$name" BankData.csv >out 2>err)
    windows_status=$?
    count=$((count + 1))
    if [ "$linux_status" != "$windows_status" ] ||
        ! cmp -s <(report "$scratch/linux/out") <(report "$scratch/windows/out") ||
        ! cmp -s "$scratch/linux/err" "$scratch/windows/err" ||
        [ -e "$scratch/linux/BankData.csv" ] != [ -e "$scratch/windows/BankData.csv" ] 2>/dev/null ||
        { [ -e "$scratch/linux/BankData.csv" ] &&
            ! cmp -s "$scratch/linux/BankData.csv" "$scratch/windows/BankData.csv"; }; then
        echo "DIFFERS: $name (status $linux_status / $windows_status)"
        diff <(report "$scratch/linux/out"; cat "$scratch/linux/err") \
             <(report "$scratch/windows/out"; cat "$scratch/windows/err") | head -20
        failed=1
    else
        echo "same: $name (status $linux_status$(head -n 1 "$scratch/linux/err" | sed 's/^/: /'))"
    fi
    if [[ $name == three-gigabytes* ]]; then
        for side in linux windows; do
            ms=$(milliseconds "$scratch/$side/out")
            echo "$side: $name read and written in ${ms:-?} ms"
            if [ -z "$ms" ] || [ "$ms" -ge 1000 ]; then
                echo "$side: the archive with 3 GB after its end took ${ms:-?} ms, not under a second"
                failed=1
            fi
        done
    fi
done
[ "$count" -gt 40 ] || { echo "only $count crafted archives"; failed=1; }
exit $failed
