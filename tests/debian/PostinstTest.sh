#!/usr/bin/env bash
# Runs the package's postinst on a folder of its own in place of /usr/share and /var/lib, with
# links planted where it writes: it makes the copy from the snapshot with its stamp, brings an
# unrefreshed copy up to the snapshot, and never writes through a link nor leaves a temporary file.
# Usage: PostinstTest.sh
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/Common.sh"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
scratch_dir work

share=$work/share
lib=$work/lib
mkdir -p "$share" "$lib"
printf '0001,\xd0\xbd\xde\xce,001,\xc4\xb3\xb7\xae\xb3\r\n' >"$share/BankData.csv"
touch -d '2026-08-24 00:00:00 UTC' "$share/BankData.csv"
sed -e "s|/usr/share/mitsuketarou|$share|g" -e "s|/var/lib/mitsuketarou|$lib|g" \
    debian/mitsuketarou.postinst >"$work/postinst"
grep -q "$lib" "$work/postinst" && ! grep -q /var/lib "$work/postinst" || fail "could not point the postinst at $lib"

victim=$work/victim
reset() {
    rm -rf "$lib" && mkdir -p "$lib"
    printf 'root:secret\n' >"$victim"
    chmod 600 "$victim"
    touch -r "$share/BankData.csv" "$victim"
}
configure() { sh "$work/postinst" configure || fail "postinst configure failed ($1)"; }
victim_kept() {
    [ "$(cat "$victim")" = 'root:secret' ] && [ "$(stat -c %a "$victim")" = 600 ] ||
        fail "the postinst wrote through a link ($1)"
}
copy_is_snapshot() {
    [ -f "$lib/BankData.csv" ] && [ ! -L "$lib/BankData.csv" ] || fail "no copy made ($1)"
    cmp -s "$lib/BankData.csv" "$share/BankData.csv" || fail "the copy is not the snapshot ($1)"
    [ "$(stat -c %Y "$lib/BankData.csv")" = "$(stat -c %Y "$share/BankData.csv")" ] ||
        fail "the copy lacks the snapshot's stamp ($1)"
}
only_left() {
    local left
    left=$(cd "$lib" && ls -A | sort | tr '\n' ' ')
    [ "$left" = "$* " ] || fail "the folder holds '$left', not '$* ' ($case)"
}

case="a link where the old scripts made their copy"
reset
ln -s "$victim" "$lib/BankData.csv.dpkg-new"
configure "$case"
copy_is_snapshot "$case"
victim_kept "$case"
only_left BankData.csv BankData.csv.dpkg-new

case="a link that names nothing, in the copy's place"
reset
ln -s "$work/nowhere" "$lib/BankData.csv"
configure "$case"
copy_is_snapshot "$case"
[ ! -e "$work/nowhere" ] || fail "the postinst wrote through a link ($case)"
only_left BankData.csv

case="a link with the snapshot's stamp in the copy's place"
reset
ln -s "$victim" "$lib/BankData.csv"
configure "$case"
victim_kept "$case"
[ "$(readlink "$lib/BankData.csv")" = "$victim" ] || fail "the link was replaced ($case)"
only_left BankData.csv

case="an unrefreshed copy that differs from the snapshot"
reset
printf 'old\r\n' >"$lib/BankData.csv"
touch -r "$share/BankData.csv" "$lib/BankData.csv"
configure "$case"
copy_is_snapshot "$case"
only_left BankData.csv

case="a refreshed copy"
reset
printf 'refreshed\r\n' >"$lib/BankData.csv"
configure "$case"
[ "$(cat "$lib/BankData.csv")" = $'refreshed\r' ] || fail "the refreshed copy was replaced"
only_left BankData.csv

echo "postinst: passed"
