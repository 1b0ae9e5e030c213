#!/usr/bin/env bash
# Builds the Debian package of a build tree with cpack and checks it: the control file (name,
# version, dependencies on Qt 6, the C++ runtime, libarchive and the Japanese font), the exact file
# list with modes and links, the shipped directory with the build's stamp, and the programs of the
# unpacked package, started through their links in usr/bin, finding the data in their own folder.
# Usage: PackageTest.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
scratch_dir out

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$out/cpack.log")"
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = mitsuketarou ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is $(field Architecture)"
[ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] ||
    fail "no Maintainer or Description"
depends=$(field Depends)
for package in fonts-ipafont-gothic libqt6core6 libqt6gui6 libqt6widgets6 libarchive13 libc6 \
    libstdc++6; do
    tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$package" ||
        fail "Depends lacks $package: $depends"
done

# Every file and link of the package, with its mode and owner (folders left out).
listing() { dpkg-deb --fsys-tarfile "$deb" | tar -tv "$@"; }
actual=$(listing | awk '$1 !~ /^d/ { print $1, $2, $6, $7, $8 }' | sed 's/ *$//' | sort)
expected=$(sort <<'LIST'
lrwxrwxrwx root/root ./usr/bin/mitsuketarou -> ../lib/mitsuketarou/mitsuketarou
lrwxrwxrwx root/root ./usr/bin/mitsuketarou-import -> ../lib/mitsuketarou/mitsuketarou-import
lrwxrwxrwx root/root ./usr/bin/mitsuketarou-search -> ../lib/mitsuketarou/mitsuketarou-search
-rw-r--r-- root/root ./usr/lib/mitsuketarou/BankData.csv
-rw-r--r-- root/root ./usr/lib/mitsuketarou/LICENSE.zengin-code.txt
-rwxr-xr-x root/root ./usr/lib/mitsuketarou/mitsuketarou
-rwxr-xr-x root/root ./usr/lib/mitsuketarou/mitsuketarou-import
-rwxr-xr-x root/root ./usr/lib/mitsuketarou/mitsuketarou-search
-rwxr-xr-x root/root ./usr/lib/mitsuketarou/refresh-data.sh
-rw-r--r-- root/root ./usr/share/applications/mitsuketarou.desktop
-rw-r--r-- root/root ./usr/share/doc/mitsuketarou/about.html
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/mitsuketarou.xpm
LIST
)
[ "$actual" = "$expected" ] || fail "file list differs:
$(diff <(echo "$expected") <(echo "$actual"))"

# The shipped directory goes in unchanged and with the stamp of the build's copy.
data=./usr/lib/mitsuketarou/BankData.csv
stamp=$(listing --utc --full-time "$data" | awk '{ print $4, $5 }')
wanted=$(date -u -d "@$(stat -c %Y "$build/bin/BankData.csv")" '+%F %T')
[ "$stamp" = "$wanted" ] || fail "packaged BankData.csv has time $stamp UTC, not $wanted"
dpkg-deb --fsys-tarfile "$deb" | tar -xO "$data" | cmp -s - "$build/bin/BankData.csv" ||
    fail "packaged BankData.csv differs from the shipped one"

# Unpacked, the programs run through their links and find the data beside them.
root=$out/root
dpkg-deb -x "$deb" "$root"
grep -qx 'Exec=mitsuketarou' "$root/usr/share/applications/mitsuketarou.desktop" ||
    fail "the menu entry does not start mitsuketarou"
found=$(cd / && "$root/usr/bin/mitsuketarou-search" --bank-name ﾐｽﾞﾎ --branch-name ｼﾝｼﾞﾕｸ)
[ -n "$found" ] || fail "the packaged search found nothing"
[ "$found" = "$("$build/bin/mitsuketarou-search" --bank-name ﾐｽﾞﾎ --branch-name ｼﾝｼﾞﾕｸ)" ] ||
    fail "the packaged search answers differently from the build's"
dry=$(cd / && "$root/usr/bin/mitsuketarou-import" --dry-run "$out/none" 2>&1 || true)
grep -q "none がありません" <<<"$dry" || fail "the packaged importer does not run: $dry"
echo "package: passed"
