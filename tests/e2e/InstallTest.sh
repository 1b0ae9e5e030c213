#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what an installed copy relies on: the
# sample keeps its stamped time, and the programs, started through their links on the PATH,
# find the BankData.csv in their own folder.
# Also checks that the about page is installed in the documentation folder where the window
# looks for it (ABOUT_FROM_PROGRAM: its path relative to the program's folder).
# Usage: InstallTest.sh BUILD_DIR SAMPLE_TIME ABOUT_FROM_PROGRAM
set -euo pipefail

build=$1
sample_time=$2
about_from_program=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
data="$prefix/lib/mitsuketarou/BankData.csv"
[ -f "$data" ] || data=$(find "$prefix" -name BankData.csv | head -n 1)
[ -f "$data" ] || fail "no BankData.csv installed"
[ "$(stat -c %Y "$data")" = "$(date -d "$sample_time" +%s)" ] ||
    fail "installed sample has time $(stat -c %y "$data"), not $sample_time"
[ "$(dirname "$(readlink -f "$prefix/bin/mitsuketarou")")" = "$(dirname "$data")" ] ||
    fail "the program is not installed beside its data"

rows=$(cd / && "$prefix/bin/mitsuketarou-search" --bank-code 0001 | wc -l)
[ "$rows" -gt 0 ] || fail "the installed search found nothing in the installed sample"
[ -f "$prefix/share/applications/mitsuketarou.desktop" ] || fail "no desktop entry installed"
about="$prefix/share/doc/mitsuketarou/about.html"
[ -f "$about" ] || fail "no about page in share/doc/mitsuketarou"
[ "$(readlink -f "$(dirname "$data")/$about_from_program")" = "$(readlink -f "$about")" ] ||
    fail "the window looks for its about page at $about_from_program, not where it is installed"
! grep -q '@[A-Z_]*@' "$about" || fail "the about page has unfilled places: $(grep -o '@[A-Z_]*@' "$about")"
echo "install: passed"
