#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what an installed copy relies on: the
# sample keeps its stamped time, and the programs, started through their links on the PATH,
# find the BankData.csv in their own folder.
# A staged install (DESTDIR, as package builds make) stamps the sample 09:00 Japan time instead.
# Also checks that the about page is installed with the program's data where the window looks for
# it (ABOUT_FROM_PROGRAM: its path relative to the program's folder), that the manual pages and
# the licence come along, and that no installed program carries a run-time search path.
# Usage: InstallTest.sh BUILD_DIR SAMPLE_TIME JAPAN_OFFSET ABOUT_FROM_PROGRAM
set -euo pipefail

build=$1
sample_time=$2
japan_offset=$3
about_from_program=$4
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
scratch_dir prefix
scratch_dir stage

# The sample in a tree must carry the instant that date reads for the wanted time.
sample_in() { find "$1" -name BankData.csv | head -n 1; }
check_stamp() {
    local file=$1 wanted=$2 what=$3
    [ -f "$file" ] || fail "no BankData.csv in the $what tree"
    [ "$(stat -c %Y "$file")" = "$(date -d "$wanted" +%s)" ] ||
        fail "$what sample has time $(stat -c %y "$file"), not $wanted"
}

cmake --install "$build" --prefix "$prefix" >/dev/null
data=$(sample_in "$prefix")
check_stamp "$data" "$sample_time" "installed"

# Another machine's zone, so that the check tells the zones apart wherever it runs.
rm -rf "$stage"/*
TZ=America/New_York cmake --install "$build" --prefix "$stage" >/dev/null
TZ=America/New_York check_stamp "$(sample_in "$stage")" "$sample_time" "New York installed"
rm -rf "$stage"/*

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
staged=$(sample_in "$stage")
check_stamp "$staged" "$sample_time $japan_offset" "staged"
[ "$(TZ=Asia/Tokyo date -d "@$(stat -c %Y "$staged")" '+%F %T')" = "$sample_time" ] ||
    fail "the staged sample does not read $sample_time in Japan"
[ "$(dirname "$(readlink -f "$prefix/bin/mitsuketarou")")" = "$(dirname "$data")" ] ||
    fail "the program is not installed beside its data"

rows=$(cd / && "$prefix/bin/mitsuketarou-search" --bank-code 0001 | wc -l)
[ "$rows" -gt 0 ] || fail "the installed search found nothing in the installed sample"
[ -f "$prefix/share/applications/mitsuketarou.desktop" ] || fail "no desktop entry installed"
about="$prefix/share/mitsuketarou/about.html"
[ -f "$about" ] || fail "no about page in share/mitsuketarou"
[ "$(readlink -f "$(dirname "$data")/$about_from_program")" = "$(readlink -f "$about")" ] ||
    fail "the window looks for its about page at $about_from_program, not where it is installed"
! grep -q '@[A-Z_]*@' "$about" || fail "the about page has unfilled places: $(grep -o '@[A-Z_]*@' "$about")"
for page in mitsuketarou mitsuketarou-search mitsuketarou-import; do
    man=$prefix/share/man/man1/$page.1
    [ -f "$man" ] || fail "no manual page $page.1"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$man" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1 does not format cleanly: $warnings"
    ! grep -q '@[A-Z_]*@' "$man" || fail "$page.1 has unfilled places"
done
grep -q 'ミツケタロウ開発チーム' "$prefix/share/doc/mitsuketarou/LICENSE" || fail "the licence is not installed"
for program in mitsuketarou mitsuketarou-search mitsuketarou-import; do
    ! readelf -d "$(dirname "$data")/$program" | grep -qE 'RUNPATH|RPATH' ||
        fail "the installed $program has a run-time search path: $(readelf -d "$(dirname "$data")/$program" | grep -E 'RUNPATH|RPATH')"
done
echo "install: passed"
