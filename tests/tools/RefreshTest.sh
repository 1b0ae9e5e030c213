#!/usr/bin/env bash
# Runs scripts/refresh-data.sh, installed beside its importer, on a program folder, with a
# stand-in registry on 127.0.0.1 (tests/import/StandInRegistry.py) serving each case's package: a
# registry that does not answer, a broken, empty or shrunken package must leave the old
# BankData.csv byte for byte, with the importer's own message; a good package must replace it
# with the importer's file and a current time; a BankData.csv that is a link (the Debian layout)
# has the file it names refreshed. A mitsuketarou-import planted beside the target never runs.
# The history of gone codes is made from the releases the registry lists, and a failure there
# leaves the old history and the refreshed file.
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
# Every registry started, also in a subshell, is ended at the end.
trap 'while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$work/registries"; rm -rf "$work"' EXIT
: >"$work/registries"
mkdir -p "$work/install" "$work/program"
cp "$source_dir/scripts/refresh-data.sh" "$work/install/"
ln -s "$importer" "$work/install/mitsuketarou-import"
refresh=$work/install/refresh-data.sh
# Whoever can write into the program's folder could put an importer there; it must never run.
cat >"$work/program/mitsuketarou-import" <<SCRIPT
#!/bin/sh
touch "$work/planted-ran"
SCRIPT
chmod +x "$work/program/mitsuketarou-import"
printf '0009,OLD,001,OLD\r\n' >"$work/program/BankData.csv"
cp "$work/program/BankData.csv" "$work/old.csv"

# Packages as the registry hands them out: a data file under package/lib.
make_package() {
    local name=$1 data=$2
    mkdir -p "$work/$name/package/lib"
    printf '%s' "$data" >"$work/$name/package/lib/zengin-data.js"
    tar czf "$work/$name.tgz" -C "$work/$name" package
}
make_package empty 'module.exports = {};'
make_package small 'module.exports = {"0001": {"kana": "ミズホ", "branches": {"001": {"kana": "ホンテン"}}}};'
head -c 100000 "$package" >"$work/broken.tgz"
cp "$package" "$work/good.tgz"

# The registry serving one package (good, broken, empty, small), or none (offline).
serve() {
    local name=$1 pid
    while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$work/registries"
    if [ "$name" = offline ]; then
        port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        return
    fi
    rm -f "$work/port"
    local release=("$work/$name.tgz" 9.9.9)
    # Two releases: the kept package, the newest, and an older one.
    [ "$name" != releases ] ||
        release=("$package" 1.0.0-p20260824 --also "$work/older.tgz" 1.0.0-p20250101)
    python3 "$source_dir/tests/import/StandInRegistry.py" "$work/port" "${release[@]}" \
        >/dev/null 2>>"$work/registry.log" &
    echo $! >>"$work/registries"
    for _ in $(seq 100); do
        [ -s "$work/port" ] && break
        sleep 0.1
    done
    [ -s "$work/port" ] || fail "the stand-in registry did not start"
    port=$(cat "$work/port")
}

# Runs the refresh against the named registry; its output goes to $work/out.
run() {
    local name=$1
    shift
    serve "$name"
    MITSUKETAROU_REGISTRY=http://127.0.0.1:$port bash "$refresh" "$@" >"$work/out" 2>&1
}

# What each failing fetch must say, besides leaving the file alone.
expect_refused() {
    local name=$1 says=$2
    if run "$name" "$work/program"; then
        fail "$name: the refresh reported success"
    fi
    cmp -s "$work/program/BankData.csv" "$work/old.csv" || fail "$name: BankData.csv changed"
    [ "$(ls -A "$work/program" | sort | tr '\n' ' ')" = "BankData.csv mitsuketarou-import " ] ||
        fail "$name: files were left beside the data: $(ls -A "$work/program")"
    grep -qF -- "$says" "$work/out" || fail "$name: no \"$says\" in: $(cat "$work/out")"
}
expect_refused offline "127.0.0.1 に接続できません"
expect_refused offline "$work/program/BankData.csv is unchanged"
expect_refused broken "を読めません"
expect_refused empty "読み込み元に銀行が 1 件もありません"

before=$(date +%s)
run good "$work/program" || fail "the refresh failed: $(cat "$work/out")"
cmp -s "$work/program/BankData.csv" "$source_dir/data/BankData.csv" ||
    fail "the refreshed file is not the importer's file"
[ "$(stat -c %Y "$work/program/BankData.csv")" -ge "$before" ] || fail "the refreshed file is not new"
grep -qF "ダウンロード: zengin-code 9.9.9" "$work/out" || fail "the download is not named: $(cat "$work/out")"

# A refresh never accepts a shrink on its own: one branch against the whole directory is refused.
cp "$work/program/BankData.csv" "$work/old.csv"
expect_refused small "--allow-shrink"

# A directory file named like an option is still the file to refresh.
(cd "$work/program" && run good -dash.csv) ||
    fail "a file named -dash.csv was not refreshed: $(cat "$work/out")"
cmp -s "$work/program/-dash.csv" "$source_dir/data/BankData.csv" ||
    fail "-dash.csv is not the importer's file"

# The history of gone codes is made again from every release the registry lists, beside the
# refreshed file: here the kept package and an older release with one bank more, which is gone.
mkdir -p "$work/older"
tar xzf "$package" -C "$work/older"
sed -i 's/"version": "[^"]*"/"version": "1.0.0-p20250101"/' "$work/older/package/package.json"
sed -i '1s/^module.exports = {/module.exports = {"0141": {"code": "0141", "name": "北越", "kana": "ホクエツ", "branches": {"001": {"code": "001", "name": "本店", "kana": "ホンテン"}}},/' \
    "$work/older/package/lib/zengin-data.js"
tar czf "$work/older.tgz" -C "$work/older" package
rm -f "$work/program/BankHistory.csv"
run releases "$work/program" || fail "the refresh with the releases failed: $(cat "$work/out")"
cmp -s "$work/program/BankData.csv" "$source_dir/data/BankData.csv" ||
    fail "the refresh with the releases did not write the importer's file"
history=$(iconv -f CP932 -t UTF-8 "$work/program/BankHistory.csv") ||
    fail "no history beside the refreshed file: $(cat "$work/out")"
[ "$(sed -n 1p <<<"$history" | tr -d '\r')" = "#,2025-01-01,2026-08-24,2" ] ||
    fail "the history's first line is $(sed -n 1p <<<"$history")"
grep -q "^0141,ﾎｸｴﾂ,,,北越,,2025-01-01,2025-01-01," <<<"$history" ||
    fail "the history does not know the gone bank: $history"
# A history that cannot be made (the registry lists one release only) leaves the old one; the
# refresh stands.
cp "$work/program/BankHistory.csv" "$work/old-history.csv"
run good "$work/program" || fail "a refresh whose history failed reported failure: $(cat "$work/out")"
cmp -s "$work/program/BankHistory.csv" "$work/old-history.csv" || fail "the old history changed"
grep -qF "the history of gone codes $work/program/BankHistory.csv is unchanged" "$work/out" ||
    fail "the failed history is not reported: $(cat "$work/out")"

# Anything else that looks like an option is a usage error.
for option in --dry-run -x; do
    status=0
    run good "$option" || status=$?
    [ "$status" = 2 ] || fail "$option: status $status, not 2: $(cat "$work/out")"
    grep -q "Usage: refresh-data.sh" "$work/out" || fail "$option: no usage: $(cat "$work/out")"
done

# As the Debian package lays it out: the BankData.csv beside the installed script is a link to
# the copy kept elsewhere (/var/lib there). By default the file the link names is refreshed, named
# in the messages, and the link stays.
mkdir -p "$work/state"
printf '0009,OLD,001,OLD\r\n' >"$work/state/BankData.csv"
ln -s "$work/state/BankData.csv" "$work/install/BankData.csv"
run good || fail "the refresh through a link failed: $(cat "$work/out")"
[ "$(readlink "$work/install/BankData.csv")" = "$work/state/BankData.csv" ] ||
    fail "the link beside the script was replaced"
cmp -s "$work/state/BankData.csv" "$source_dir/data/BankData.csv" ||
    fail "the file the link names was not refreshed"
grep -qF "$work/state/BankData.csv" "$work/out" || fail "the messages do not name the file refreshed: $(cat "$work/out")"

[ ! -e "$work/planted-ran" ] || fail "the importer beside the target ran"
echo "refresh: passed"
