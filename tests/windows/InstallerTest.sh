#!/usr/bin/env bash
# The installer as a Windows user meets it, under Wine in a prefix of its own and in Japan time:
# installed for the user alone (no administrator), it puts the programs into
# %LOCALAPPDATA%\Programs\Mitsuketarou with the shipped sample's stamp kept, and the Start menu
# folder ミツケタロウ with the entries ミツケタロウ and データを更新; the installed importer's
# --fetch, from a stand-in registry on 127.0.0.1, refreshes the data in place, and refuses a
# tampered package with the file unchanged; a repair and an upgrade to a higher version keep the
# refreshed file; the uninstall removes everything, the refreshed file too.
# Usage: InstallerTest.sh BUILD_DIR SOURCE_DIR PACKAGE.tgz
set -euo pipefail
build=$1 source_dir=$2 package=$3
source "$source_dir/tests/e2e/Common.sh"
source "$source_dir/tests/e2e/Wine.sh"
export TZ=Asia/Tokyo

scratch_dir work
cmake --install "$build" --prefix "$work/portable" >/dev/null
version=$(sed -n 's/^project(Mitsuketarou VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
IFS=. read -r major minor patch <<<"$version"
higher=$major.$minor.$((${patch:-0} + 1))
bash "$source_dir/scripts/make-msi.sh" "$work/portable" "$version" "$work/first.msi"
bash "$source_dir/scripts/make-msi.sh" "$work/portable" "$higher" "$work/higher.msi"

# A newer zengin-code package: one branch renamed.
mkdir -p "$work/newer"
tar xzf "$package" -C "$work/newer"
sed -i '0,/"kana": "トウキヨウ"/s//"kana": "ミツケタロウテスト"/' "$work/newer/package/lib/zengin-data.js"
tar czf "$work/newer.tgz" -C "$work/newer" package

wine_prefix "$work/prefix"
user_dir=$(find "$work/prefix/drive_c/users" -mindepth 1 -maxdepth 1 ! -name Public | head -1)
installed=$user_dir/AppData/Local/Programs/Mitsuketarou
menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/ミツケタロウ"
program='C:\users\'"${user_dir##*/}"'\AppData\Local\Programs\Mitsuketarou'
msi() { wine msiexec "$@" /qn </dev/null >>"$work/msiexec.log" 2>&1 || fail "msiexec $* failed"; }
rows() { wine "$program\\mitsuketarou-search.exe" "$@" </dev/null | wc -l; }

msi /i "$(winepath -w "$work/first.msi")"
[ -f "$installed/BankData.csv" ] || fail "nothing installed into $installed"
cmp -s "$installed/BankData.csv" "$work/portable/BankData.csv" || fail "the installed BankData.csv differs"
wine "$program\\mitsuketarou-search.exe" --version </dev/null >"$work/version"
grep -q '同梱の見本' "$work/version" ||
    fail "an install in Japan time lost the sample's stamp: $(cat "$work/version")"
# The menu's entries, and the refresh entry's command: the fetch, once it has refreshed the
# directory the history's, then a wait for a key.
[ -f "$menu/ミツケタロウ.lnk" ] || fail "no Start menu entry ミツケタロウ: $(ls -R "$menu/.." 2>&1)"
[ -f "$menu/データを更新.lnk" ] || fail "no Start menu entry データを更新: $(ls "$menu" 2>&1)"
refresh_command=$(strings -el "$menu/データを更新.lnk")
grep -qF -- 'mitsuketarou-import.exe" --fetch && "' <<<"$refresh_command" &&
    grep -qF -- 'mitsuketarou-import.exe" --history "' <<<"$refresh_command" &&
    grep -qF -- 'BankHistory.csv" --fetch & pause' <<<"$refresh_command" ||
    fail "データを更新 does not run the fetch and wait: $refresh_command"
echo "installed for the user, sample stamp kept, Start menu: $(ls "$menu" | tr '\n' ' ')"

# A refresh by the user who installed it, into the installed folder, as データを更新 runs it:
# the installed importer's --fetch with no target, from a stand-in registry on this machine.
registry_pid=
serve() {
    stop_process "$registry_pid"
    rm -f "$work/port"
    python3 "$source_dir/tests/import/StandInRegistry.py" "$work/port" "$work/newer.tgz" 9.9.9-ptest "$@" \
        >/dev/null 2>>"$work/registry.log" &
    registry_pid=$!
    wait_for test -s "$work/port" || fail "the stand-in registry did not start"
    export MITSUKETAROU_REGISTRY=http://127.0.0.1:$(cat "$work/port")
}
on_exit 'stop_process "$registry_pid"'
[ "$(rows --branch-name ミツケタロウテスト)" -eq 0 ] || fail "the test branch is there before the refresh"
cp "$installed/BankData.csv" "$work/sample.csv"
serve --tamper
if wine "$program\\mitsuketarou-import.exe" --fetch </dev/null >"$work/refresh.log" 2>&1; then
    fail "a tampered package was taken: $(cat "$work/refresh.log")"
fi
grep -qF 'SHA-512 (integrity) と合いません' "$work/refresh.log" || fail "no refusal: $(cat "$work/refresh.log")"
cmp -s "$installed/BankData.csv" "$work/sample.csv" || fail "a tampered package changed the installed copy"
serve
wine "$program\\mitsuketarou-import.exe" --fetch </dev/null >"$work/refresh.log" 2>&1 ||
    fail "the installed importer's fetch failed: $(cat "$work/refresh.log")"
[ "$(rows --branch-name ミツケタロウテスト)" -eq 1 ] || fail "the fetch did not reach the installed copy"
cp "$installed/BankData.csv" "$work/refreshed.csv"
echo "the installed copy: a tampered package refused, the newer one fetched into it"

# A repair that reinstalls every file (what msiexec /fa does; Wine's msiexec takes it only in
# this form): the missing about.html comes back, the refreshed data stays.
rm "$installed/about.html"
msi /i "$(winepath -w "$work/first.msi")" REINSTALL=ALL REINSTALLMODE=amus
[ -f "$installed/about.html" ] || fail "the repair did not bring about.html back"
cmp -s "$installed/BankData.csv" "$work/refreshed.csv" || fail "a repair put the sample back"
msi /i "$(winepath -w "$work/higher.msi")"
cmp -s "$installed/BankData.csv" "$work/refreshed.csv" || fail "the upgrade to $higher put the sample back"
# The product as the Settings app lists it, in Japanese (a .reg export is UTF-16).
wine reg export 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' "$(winepath -w "$work/apps.reg")" /y \
    >/dev/null 2>&1 || fail "could not read the list of installed programs"
listed=$(iconv -f UTF-16 -t UTF-8 "$work/apps.reg" | tr -d '\r')
grep -q '"DisplayName"="ミツケタロウ"' <<<"$listed" || fail "the product is not listed as ミツケタロウ"
grep -q "\"DisplayVersion\"=\"$higher\"" <<<"$listed" || fail "the listed version is not $higher"
[ "$(grep -c '"DisplayName"="ミツケタロウ"' <<<"$listed")" -eq 1 ] || fail "the upgrade left the old version listed"
echo "a repair and the upgrade to $higher kept the refreshed data"

msi /x "$(winepath -w "$work/higher.msi")"
[ ! -e "$installed" ] || fail "the uninstall left $(ls "$installed")"
[ ! -e "$menu" ] || fail "the uninstall left the Start menu folder"
echo "the uninstall removed the programs, the refreshed BankData.csv and the menu"
