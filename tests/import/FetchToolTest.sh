#!/usr/bin/env bash
# mitsuketarou-import --fetch against a stand-in registry on 127.0.0.1 (StandInRegistry.py): a
# newer package is fetched, checked and imported as the same package given as a file would be;
# a tampered one (its integrity wrong), a missing one, an offline registry, one on plain http
# elsewhere, a proxy that does not answer and a certificate that cannot be trusted each end with
# their own message and leave the target byte for byte, with nothing beside it and no download
# left in the temporary folder; a shrunken package still meets the shrink guard; on a terminal
# the download shows its progress.
# Usage: FetchToolTest.sh IMPORTER PACKAGE.tgz [wine]
#   with wine, IMPORTER is the Windows program, run under Wine (WINEPREFIX from the caller)
set -euo pipefail
importer=$1 package=$2 mode=${3:-linux}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/Common.sh"

scratch_dir work
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
if [ "$mode" = wine ]; then
    user=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 ! -name Public -printf '%f\n' | head -1)
    temporary=$WINEPREFIX/drive_c/users/$user/AppData/Local/Temp
    mkdir -p "$temporary"
    native() { winepath -w "$1"; }
    import() { WINEDEBUG=-all wine "$importer" "$@" </dev/null; }
else
    temporary=$TMPDIR
    native() { printf '%s' "$1"; }
    import() { "$importer" "$@" </dev/null; }
fi

# Packages: a newer one (one branch renamed) and a shrunken one (one bank).
mkdir -p "$work/newer" "$work/small/package/lib"
tar xzf "$package" -C "$work/newer"
sed -i '0,/"kana": "トウキヨウ"/s//"kana": "ミツケタロウテスト"/' "$work/newer/package/lib/zengin-data.js"
tar czf "$work/newer.tgz" -C "$work/newer" package
printf 'module.exports = {"0001": {"kana": "ミズホ", "branches": {"001": {"kana": "ホンテン"}}}};' \
    >"$work/small/package/lib/zengin-data.js"
tar czf "$work/small.tgz" -C "$work/small" package

# What importing the newer package as a file gives: the fetch must give the same bytes.
mkdir -p "$work/expected"
import "$(native "$package")" "$(native "$work/expected/BankData.csv")" >/dev/null
cp "$work/expected/BankData.csv" "$work/current.csv"
import "$(native "$work/newer.tgz")" "$(native "$work/expected/BankData.csv")" >/dev/null

registry_pid=
start_registry() {
    stop_process "$registry_pid"
    rm -f "$work/port"
    python3 "$here/StandInRegistry.py" "$work/port" "$@" >/dev/null 2>>"$work/registry.log" &
    registry_pid=$!
    wait_for test -s "$work/port" || fail "the stand-in registry did not start"
    port=$(cat "$work/port")
}
on_exit 'stop_process "$registry_pid"'

# A folder with the current BankData.csv, fetched into; prints nothing, leaves out/err/status.
fetch_into() {
    rm -rf "$work/target"
    mkdir -p "$work/target"
    cp "$work/current.csv" "$work/target/BankData.csv"
    local target
    target=$(native "$work/target/BankData.csv")
    set +e
    (
        for assignment in "$@"; do export "${assignment?}"; done
        import --fetch "$target"
    ) >"$work/out" 2>"$work/err"
    status=$?
    set -e
}

# Each failure: status 1, its message, the target as it was, nothing beside it, no download left.
expect_refused() {
    local name=$1 says=$2
    [ "$status" -eq 1 ] || fail "$name: status $status: $(cat "$work/err")"
    grep -qF -- "$says" "$work/err" || fail "$name: not '$says' but: $(cat "$work/err")"
    grep -qF '何も書き込んでいません' "$work/err" || fail "$name: does not say nothing was written"
    cmp -s "$work/target/BankData.csv" "$work/current.csv" || fail "$name: the target changed"
    [ "$(ls -A "$work/target")" = BankData.csv ] || fail "$name: left $(ls -A "$work/target")"
    if compgen -G "$temporary/mitsuketarou-fetch-*" >/dev/null; then
        fail "$name: left a download in the temporary folder"
    fi
    echo "$name: refused ($(head -c 160 "$work/err"))"
}

registry() { echo "MITSUKETAROU_REGISTRY=$1"; }

start_registry "$work/newer.tgz" 9.9.9-ptest
fetch_into "$(registry "http://127.0.0.1:$port")"
[ "$status" -eq 0 ] || fail "the fetch failed: $(cat "$work/err")"
cmp -s "$work/target/BankData.csv" "$work/expected/BankData.csv" ||
    fail "the fetched directory differs from the package imported as a file"
grep -qF "ダウンロード: zengin-code 9.9.9-ptest (http://127.0.0.1:$port/zengin-code/-/zengin-code-9.9.9-ptest.tgz" "$work/out" ||
    fail "the report does not name the download: $(cat "$work/out")"
grep -qF '名前の変更 1 件' "$work/out" || fail "no change report: $(cat "$work/out")"
compgen -G "$temporary/mitsuketarou-fetch-*" >/dev/null && fail "the download was left in the temporary folder"
echo "fetched: $(grep -F 'いまの TARGET との違い' "$work/out")"

# On a terminal the download shows how far it is (Linux: under script(1), a terminal of its own).
if [ "$mode" = linux ]; then
    cp "$work/current.csv" "$work/target/BankData.csv"
    MITSUKETAROU_REGISTRY=http://127.0.0.1:$port script -qec \
        "$(printf '%q' "$importer") --dry-run --fetch $(printf '%q' "$work/target/BankData.csv")" \
        /dev/null >"$work/terminal" </dev/null || fail "the fetch on a terminal failed: $(cat "$work/terminal")"
    grep -qE 'ダウンロード中… [0-9.]+ (KB|MB) / [0-9.]+ (KB|MB)' "$work/terminal" ||
        fail "no progress on the terminal: $(tr '\r' '\n' <"$work/terminal" | head -5)"
    echo "the download's progress shows on a terminal"
fi

# The history of gone codes from every release the registry keeps, each checked: the shipped
# package and the newer one (its own version), a history file written.
mkdir -p "$work/later"
cp -r "$work/newer/package" "$work/later/"
sed -i 's/"version": "[^"]*"/"version": "1.0.1-p20261201"/' "$work/later/package/package.json"
tar czf "$work/later.tgz" -C "$work/later" package
start_registry "$work/later.tgz" 1.0.1-p20261201 --also "$package" 1.0.0-p20260824
set +e
(export MITSUKETAROU_REGISTRY=http://127.0.0.1:$port; import --history "$(native "$work/BankHistory.csv")" --fetch) \
    >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 0 ] || fail "the history's fetch failed: $(cat "$work/err")"
grep -qF '履歴: 版 2、' "$work/out" || fail "the history was not made of two releases: $(cat "$work/out")"
[ -s "$work/BankHistory.csv" ] || fail "no history written"
compgen -G "$temporary/mitsuketarou-fetch-*" >/dev/null && fail "the releases were left in the temporary folder"
echo "history: $(head -1 "$work/out")"
start_registry "$work/later.tgz" 1.0.1-p20261201 --also "$package" 1.0.0-p20260824 --tamper
set +e
(export MITSUKETAROU_REGISTRY=http://127.0.0.1:$port; import --history "$(native "$work/BankHistory.csv")" --fetch) \
    >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 1 ] && grep -qF 'SHA-512 (integrity) と合いません' "$work/err" ||
    fail "tampered releases were taken for the history: $(cat "$work/err")"
echo "history: tampered releases refused"

start_registry "$work/newer.tgz" 9.9.9-ptest --tamper
fetch_into "$(registry "http://127.0.0.1:$port")"
expect_refused "a tampered package" "SHA-512 (integrity) と合いません"

start_registry "$work/newer.tgz" 9.9.9-ptest --missing
fetch_into "$(registry "http://127.0.0.1:$port/")"
expect_refused "a registry without the package" "HTTP 404"

start_registry "$work/small.tgz" 9.9.10-ptest
fetch_into "$(registry "http://127.0.0.1:$port")"
expect_refused "a shrunken package" "90 % に足りません"
stop_process "$registry_pid"
registry_pid=

# A port nothing listens on.
closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
fetch_into "$(registry "http://127.0.0.1:$closed")"
expect_refused "an offline registry" "127.0.0.1 に接続できません"
fetch_into "$(registry "http://registry.npmjs.org")"
expect_refused "plain http elsewhere" "暗号化されない http は"
if [ "$mode" = linux ]; then
    fetch_into "$(registry https://registry.invalid)" "https_proxy=http://127.0.0.1:$closed"
    expect_refused "a proxy that does not answer" "プロキシ http://127.0.0.1:$closed を通して registry.invalid に接続できません"
fi

# A certificate nobody vouches for.
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 2 \
    -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1 || fail "openssl could not make a certificate"
start_registry "$work/newer.tgz" 9.9.9-ptest --tls "$work/cert.pem" "$work/key.pem"
fetch_into "$(registry "https://127.0.0.1:$port")"
expect_refused "an untrusted certificate" "127.0.0.1 の証明書を確かめられないので"
