#!/usr/bin/env bash
# Builds the Windows programs (MinGW-w64, into build-win/) and packs them twice, into dist/:
#   mitsuketarou-VERSION-win64.zip   the portable folder: unzip anywhere and run from there
#   mitsuketarou-VERSION-win64.msi   the installer (Windows Installer, made with wixl and msibuild:
#                                    scripts/make-msi.sh), for the user who installs it
# Then tries both under Wine, in a Wine prefix of its own and in Japan time: the programs run from
# the unzipped folder under a name in Japanese, and from the installed folder, which uninstalls
# cleanly. (tests/windows/InstallerTest.sh, a part of the test command, tries the installer in
# full: the Start menu, a refresh, a repair, an upgrade.)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run windows
jobs=${MITSUKETAROU_JOBS:-$(nproc)}
version=$(sed -n 's/^project(Mitsuketarou VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=mitsuketarou-$version-win64
dist=$PWD/dist

cmake --preset windows
cmake --build --preset windows -j "$jobs"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install build-win --prefix "$stage/$name" --strip
# Nothing shipped may need a DLL that Windows lacks (Wine would bring its own and hide it).
bash scripts/windows-imports.sh "$stage/$name"

# The shipped sample is known by its last-write time, 09:00 Japan time. A zip keeps a local
# wall-clock time (made here in Japan's zone) beside the exact time, and the installer's cabinet
# a wall-clock time (scripts/make-msi.sh); either way a machine in Japan sees 09:00.
sample_time=$(sed -n 's/^set(MITSUKETAROU_SAMPLE_TIME "\(.*\)")/\1/p' CMakeLists.txt)
touch -m -d "$sample_time +0900" "$stage/$name/BankData.csv"

mkdir -p "$dist"
rm -f "$dist/$name.zip" "$dist/$name.msi"
(cd "$stage" && TZ=Asia/Tokyo zip -q -r -9 "$dist/$name.zip" "$name")
SAMPLE_TIME=$sample_time bash scripts/make-msi.sh "$stage/$name" "$version" "$dist/$name.msi"

rm -rf "$stage"
trap - EXIT

echo "== Trying the packages under Wine =="
# shellcheck source=scripts/wine-prefix.sh
source scripts/wine-prefix.sh
check() {
    local folder=$1
    local rows
    rows=$(wine "$folder\\mitsuketarou-search.exe" --branch-name shinjuku </dev/null | wc -l)
    [ "$rows" -gt 0 ] || { echo "no rows from $folder" >&2; exit 1; }
    TZ=Asia/Tokyo wine "$folder\\mitsuketarou-search.exe" --version </dev/null | grep -q '同梱の見本' ||
        { echo "$folder: BankData.csv does not carry the sample's stamp" >&2; exit 1; }
    echo "$folder: $rows rows for shinjuku, the sample's stamp kept"
}
unzipped="$WINEPREFIX/drive_c/ミツケタロウ テスト"
mkdir -p "$unzipped"
TZ=Asia/Tokyo unzip -q "$dist/$name.zip" -d "$unzipped"
check "C:\\ミツケタロウ テスト\\$name"
# Installed for the user alone, in Japan time, as an office PC in Japan installs it.
user=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 ! -name Public -printf '%f\n' | head -1)
installed="C:\\users\\$user\\AppData\\Local\\Programs\\Mitsuketarou"
TZ=Asia/Tokyo wine msiexec /i "$dist/$name.msi" /qn </dev/null
check "$installed"
TZ=Asia/Tokyo wine msiexec /x "$dist/$name.msi" /qn </dev/null
if [ -e "$(winepath -u "$installed")" ]; then
    echo "the uninstall left $installed behind" >&2
    exit 1
fi

ls -l "$dist/$name.zip" "$dist/$name.msi"
