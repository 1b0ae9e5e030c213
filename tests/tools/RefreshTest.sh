#!/usr/bin/env bash
# Runs scripts/refresh-data.sh on a program folder with npm stood in for by small scripts: a fetch
# that fails or leaves a broken package must leave the old BankData.csv byte for byte, and a good
# package must replace it with the importer's file and a current time.
# Usage: RefreshTest.sh SOURCE_DIR IMPORTER PACKAGE
set -euo pipefail
source_dir=$1
importer=$2
package=$3

fail() {
    echo "refresh: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/npm-fails" "$work/npm-broken" "$work/npm-good"
ln -s "$importer" "$work/program/mitsuketarou-import"
printf 'old\r\n' >"$work/program/BankData.csv"
cp "$work/program/BankData.csv" "$work/old.csv"

cat >"$work/npm-fails/npm" <<'SCRIPT'
#!/bin/sh
echo "npm error network request to https://registry.npmjs.org/zengin-code failed" >&2
exit 1
SCRIPT
cat >"$work/npm-broken/npm" <<SCRIPT
#!/bin/sh
head -c 100000 "$package" > zengin-code-9.9.9.tgz
echo zengin-code-9.9.9.tgz
SCRIPT
cat >"$work/npm-good/npm" <<SCRIPT
#!/bin/sh
[ "\$1" = pack ] || exit 1
cp "$package" zengin-code-9.9.9.tgz
echo zengin-code-9.9.9.tgz
SCRIPT
chmod +x "$work"/npm-*/npm

for npm in npm-fails npm-broken; do
    if PATH="$work/$npm:$PATH" bash "$source_dir/scripts/refresh-data.sh" "$work/program" \
        >"$work/out" 2>&1; then
        fail "$npm: the refresh reported success"
    fi
    cmp -s "$work/program/BankData.csv" "$work/old.csv" || fail "$npm: BankData.csv changed"
    [ "$(ls -A "$work/program" | sort | tr '\n' ' ')" = "BankData.csv mitsuketarou-import " ] ||
        fail "$npm: files were left beside the data: $(ls -A "$work/program")"
done
grep -q "unchanged" <(PATH="$work/npm-fails:$PATH" bash "$source_dir/scripts/refresh-data.sh" \
    "$work/program" 2>&1) || fail "a failed fetch does not say the file is unchanged"

before=$(date +%s)
PATH="$work/npm-good:$PATH" bash "$source_dir/scripts/refresh-data.sh" "$work/program" >"$work/out" ||
    fail "the refresh failed: $(cat "$work/out")"
cmp -s "$work/program/BankData.csv" "$source_dir/data/BankData.csv" ||
    fail "the refreshed file is not the importer's file"
[ "$(stat -c %Y "$work/program/BankData.csv")" -ge "$before" ] || fail "the refreshed file is not new"
# A directory file named like an option is still the file to refresh.
(cd "$work/program" && PATH="$work/npm-good:$PATH" bash "$source_dir/scripts/refresh-data.sh" \
    -dash.csv >"$work/out" 2>&1) || fail "a file named -dash.csv was not refreshed: $(cat "$work/out")"
cmp -s "$work/program/-dash.csv" "$source_dir/data/BankData.csv" ||
    fail "-dash.csv is not the importer's file"
echo "refresh: passed"
