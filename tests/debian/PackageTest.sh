#!/usr/bin/env bash
# Checks the Debian package that scripts/build-deb.sh made: its control fields, its exact file
# list with modes and links, the shipped snapshot with the sample's stamp, the link to the copy in
# /var/lib, hardened programs without a run-time search path, an Installed-Size that matches the
# files, and the programs of the unpacked package running on the snapshot.
# Usage: PackageTest.sh DEB
set -euo pipefail

deb=$(readlink -f "$1")
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/Common.sh"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
scratch_dir out

# The version and the sample's stamp as the top-level CMakeLists.txt writes them down.
cmake_value() { sed -n "s/^$1[( ]\([^)]*\))\$/\1/p" CMakeLists.txt | head -n 1; }
version=$(cmake_value 'project(Mitsuketarou VERSION' | awk '{ print $1 }')
sample_time=$(cmake_value 'set(MITSUKETAROU_SAMPLE_TIME' | tr -d '"')
japan_offset=$(cmake_value 'set(MITSUKETAROU_SAMPLE_JAPAN_OFFSET' | tr -d '"')
[ -n "$version" ] && [ -n "$sample_time" ] && [ -n "$japan_offset" ] ||
    fail "could not read the version and the sample time from CMakeLists.txt"

field() { dpkg-deb -f "$deb" "$1"; }
names() { tr ',' '\n' <<<"$1" | awk '{ print $1 }'; }
[ "$(field Package)" = mitsuketarou ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version (debian/changelog)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
[[ $(field Maintainer) == "ミツケタロウ開発チーム <"*@*.*">" ]] ||
    fail "the maintainer is not the project: $(field Maintainer)"
for package in fonts-ipafont-gothic qt6-qpa-plugins libqt6core6 libqt6gui6 libqt6widgets6 libarchive13 libc6 \
    libstdc++6; do
    names "$(field Depends)" | grep -qxF "$package" || fail "Depends lacks $package: $(field Depends)"
done
names "$(field Recommends)" | grep -qxF xdg-utils || fail "xdg-utils is not recommended"

# Every file and link with its mode and owner (folders left out).
listing() { dpkg-deb --fsys-tarfile "$deb" | tar -tv "$@"; }
actual=$(listing | awk '$1 !~ /^d/ { print $1, $2, $6, $7, $8 }' | sed 's/ *$//' | sort)
expected=$(sort <<'LIST'
lrwxrwxrwx root/root ./usr/bin/mitsuketarou -> ../lib/mitsuketarou/mitsuketarou
lrwxrwxrwx root/root ./usr/bin/mitsuketarou-import -> ../lib/mitsuketarou/mitsuketarou-import
lrwxrwxrwx root/root ./usr/bin/mitsuketarou-search -> ../lib/mitsuketarou/mitsuketarou-search
lrwxrwxrwx root/root ./usr/lib/mitsuketarou/BankData.csv -> /var/lib/mitsuketarou/BankData.csv
-rw-r--r-- root/root ./usr/lib/mitsuketarou/BankHistory.csv
-rwxr-xr-x root/root ./usr/lib/mitsuketarou/mitsuketarou
-rwxr-xr-x root/root ./usr/lib/mitsuketarou/mitsuketarou-import
-rwxr-xr-x root/root ./usr/lib/mitsuketarou/mitsuketarou-search
-rwxr-xr-x root/root ./usr/lib/mitsuketarou/refresh-data.sh
-rw-r--r-- root/root ./usr/share/applications/mitsuketarou.desktop
-rw-r--r-- root/root ./usr/share/doc/mitsuketarou/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/mitsuketarou/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/mitsuketarou.xpm
-rw-r--r-- root/root ./usr/share/lintian/overrides/mitsuketarou
-rw-r--r-- root/root ./usr/share/man/man1/mitsuketarou-import.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/mitsuketarou-search.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/mitsuketarou.1.gz
-rw-r--r-- root/root ./usr/share/mitsuketarou/BankData.csv
-rw-r--r-- root/root ./usr/share/mitsuketarou/LICENSE.zengin-code.txt
-rw-r--r-- root/root ./usr/share/mitsuketarou/about.html
LIST
)
[ "$actual" = "$expected" ] || fail "file list differs:
$(diff <(echo "$expected") <(echo "$actual"))"

# The snapshot is the shipped directory, stamped 09:00 Japan time.
snapshot=./usr/share/mitsuketarou/BankData.csv
stamp=$(listing --utc --full-time "$snapshot" | awk '{ print $4, $5 }')
wanted=$(date -u -d "$sample_time $japan_offset" '+%F %T')
[ "$stamp" = "$wanted" ] || fail "the snapshot has time $stamp UTC, not $wanted ($sample_time Japan time)"
dpkg-deb --fsys-tarfile "$deb" | tar -xO "$snapshot" | cmp -s - data/BankData.csv ||
    fail "the snapshot differs from data/BankData.csv"

root=$out/root
dpkg-deb -x "$deb" "$root"

# Hardened programs (immediate binding, position-independent, fortified functions) that find their
# libraries where the system keeps them.
for program in mitsuketarou mitsuketarou-search mitsuketarou-import; do
    elf=$root/usr/lib/mitsuketarou/$program
    dynamic=$(readelf -d -W "$elf")
    ! grep -qE '\((RUNPATH|RPATH)\)' <<<"$dynamic" ||
        fail "$program has a run-time search path: $(grep -E 'RUNPATH|RPATH' <<<"$dynamic")"
    grep -qE 'FLAGS_1.*NOW' <<<"$dynamic" && grep -qE 'FLAGS_1.*PIE' <<<"$dynamic" ||
        fail "$program is not linked with immediate binding as a PIE: $(grep FLAGS <<<"$dynamic")"
    grep -q '__[a-z_]*_chk' <<<"$(readelf --dyn-syms -W "$elf")" ||
        fail "$program uses no fortified function"
done

# Installed-Size (KiB) is what the files take: at least their bytes, at most one KiB more for
# each file, link and folder.
files_kib=$(find "$root" -type f -printf '%s\n' | awk '{ s += $1 } END { print int((s + 1023) / 1024) }')
entries=$(find "$root" -mindepth 1 | wc -l)
installed=$(field Installed-Size)
[ "$installed" -ge "$files_kib" ] && [ "$installed" -le $((files_kib + entries)) ] ||
    fail "Installed-Size is $installed KiB for $files_kib KiB in $entries files, links and folders"

# Unpacked, the programs run through their links on the snapshot (the link beside them names the
# copy in /var/lib, which only installing makes).
found=$(cd / && "$root/usr/bin/mitsuketarou-search" --data "$root/${snapshot#./}" --bank-name ﾐｽﾞﾎ --branch-name ｼﾝｼﾞﾕｸ)
[ -n "$found" ] || fail "the packaged search found nothing"
version_text=$(cd / && TZ=Asia/Tokyo "$root/usr/bin/mitsuketarou-search" --data "$root/${snapshot#./}" --version)
grep -qx "mitsuketarou-search $version" <<<"$(head -n 1 <<<"$version_text")" ||
    fail "the packaged search says: $version_text"
grep -q "同梱の見本" <<<"$version_text" || fail "the packaged snapshot does not read as the sample in Japan: $version_text"
[ "$(cd / && "$root/usr/bin/mitsuketarou-import" --version)" = "mitsuketarou-import $version" ] ||
    fail "the packaged importer does not answer --version"
grep -qx 'Exec=mitsuketarou' "$root/usr/share/applications/mitsuketarou.desktop" ||
    fail "the menu entry does not start mitsuketarou"
echo "package: passed ($(basename "$deb"), $(stat -c %s "$deb") bytes, Installed-Size $installed KiB)"
