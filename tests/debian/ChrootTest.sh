#!/usr/bin/env bash
# Installs the Debian package on a fresh Debian 12 root made with debootstrap and checks what a
# user meets over the package's life: apt installs it with its dependencies; the directory the
# programs read is the copy in /var/lib, made from the snapshot with the snapshot's stamp, so the
# window started by the menu entry's command (on a virtual X display, as a user in Japan) brings
# the sample notice when it closes; refresh-data.sh refreshes that copy; a reinstall and an upgrade
# keep the refresh, and an upgrade brings a new snapshot to a copy that was never refreshed;
# dpkg -V stays quiet throughout; purging removes everything, the copy in /var/lib included.
#
# The refresh runs the installed refresh-data.sh against a stand-in registry on 127.0.0.1
# (tests/import/StandInRegistry.py, run outside the root, which shares its network) that hands
# over a zengin-code package made here from the one in data/source/ with one branch renamed, so
# the refresh needs no network.
#
# Needs root, debootstrap and the network to a Debian mirror; takes some minutes (the figure is in
# the README). Usage: ChrootTest.sh DEB [MIRROR [SCREENSHOT_DIR]]
#   MIRROR          the Debian mirror (default http://deb.debian.org/debian)
#   SCREENSHOT_DIR  where to keep the screenshots of the window and its closing notice
set -euo pipefail

deb=$(readlink -f "$1")
mirror=${2:-http://deb.debian.org/debian}
shots=${3:-}
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/Common.sh"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot)"
command -v debootstrap >/dev/null || fail "needs debootstrap (scripts/deps.sh installs it)"
[ -f "$deb" ] || fail "no package at $1"
[ -z "$shots" ] || { mkdir -p "$shots" && shots=$(readlink -f "$shots"); }

scratch_dir work "${TMPDIR:-/var/tmp}" mitsuketarou-chroot
root=$work/root
started=$(date +%s)
step() { echo "[$(($(date +%s) - started)) s] $*"; }
in_root() { chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

step "debootstrap bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap failed: $(tail -n 20 "$work/debootstrap.log")"
# The programs find their own folder through /proc, as on any running system. Unmounted before the
# scratch folder goes (the exit commands run newest first).
mount -t proc proc "$root/proc"
on_exit "umount -l $(printf '%q' "$root/proc")"

# The package, a newer version of it with another snapshot (same stamp), and the refreshed data.
package=/tmp/$(basename "$deb")
cp "$deb" "$root$package"
dpkg-deb -R "$deb" "$work/newer"
sed -i 's/^Version: .*/&+newer1/' "$work/newer/DEBIAN/control"
newer_version=$(sed -n 's/^Version: //p' "$work/newer/DEBIAN/control")
newer_snapshot=$work/newer/usr/share/mitsuketarou/BankData.csv
touch -r "$newer_snapshot" "$work/stamp"
printf '9999,ﾃｽﾄ,001,ｼﾝｼﾖｳﾋﾝ\r\n' | iconv -f UTF-8 -t CP932 >>"$newer_snapshot"
touch -r "$work/stamp" "$newer_snapshot"
(cd "$work/newer" && find usr -type f -exec md5sum {} + | sort -k 2 >DEBIAN/md5sums)
newer=/tmp/mitsuketarou_newer.deb
dpkg-deb --root-owner-group -b "$work/newer" "$root$newer" >/dev/null

mkdir -p "$work/zengin"
tar -xzf "$here"/data/source/zengin-code-*.tgz -C "$work/zengin"
sed -i '0,/"kana": "トウキヨウ"/s//"kana": "リフレツシユ"/' "$work/zengin/package/lib/zengin-data.js"
grep -q '"kana": "リフレツシユ"' "$work/zengin/package/lib/zengin-data.js" || fail "could not make the refreshed data"
tar -czf "$work/zengin-code-refreshed.tgz" -C "$work/zengin" package
python3 "$here/tests/import/StandInRegistry.py" "$work/registry-port" "$work/zengin-code-refreshed.tgz" \
    9.9.9-prefreshed 2>"$work/registry.log" &
registry_pid=$!
on_exit "kill $registry_pid 2>/dev/null"
wait_for test -s "$work/registry-port" || fail "the stand-in registry did not start"
registry=http://127.0.0.1:$(cat "$work/registry-port")

data=/var/lib/mitsuketarou/BankData.csv
snapshot=/usr/share/mitsuketarou/BankData.csv
quiet_verify() {
    local changed
    changed=$(in_root dpkg -V mitsuketarou 2>&1) || true
    [ -z "$changed" ] || fail "dpkg -V mitsuketarou after $1: $changed"
}
search() { in_root mitsuketarou-search "$@"; }
version_in_japan() { in_root env TZ=Asia/Tokyo mitsuketarou-search --version; }
# The copy is the given snapshot, with its stamp, read through the link beside the programs.
copy_is_snapshot() {
    [ "$(readlink "$root/usr/lib/mitsuketarou/BankData.csv")" = "$data" ] || fail "BankData.csv beside the programs is no link to $data"
    cmp -s "$root$data" "$1" || fail "$data is not the snapshot $1 ($2)"
    [ "$(stat -c %Y "$root$data")" = "$(stat -c %Y "$1")" ] || fail "$data lacks the snapshot's stamp ($2)"
    grep -q '同梱の見本' <<<"$(version_in_japan)" || fail "the copy does not read as the sample in Japan ($2): $(version_in_japan)"
}

step "apt-get install $package"
in_root apt-get update -q >"$work/apt.log" 2>&1 || fail "apt-get update failed: $(tail -n 20 "$work/apt.log")"
in_root apt-get install -y -q "$package" >>"$work/apt.log" 2>&1 || fail "apt-get install failed: $(tail -n 30 "$work/apt.log")"
in_root sh -c 'command -v xdg-open' >/dev/null || fail "the recommended xdg-utils did not come along"
copy_is_snapshot "$root$snapshot" "installed"
quiet_verify "the install"

step "the window from the menu entry's command, closed on the unrefreshed copy"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/mitsuketarou.desktop")
start_xvfb "$work"
close_window() {
    local app_pid wid notice=
    chroot "$root" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME=/root DISPLAY="$DISPLAY" TZ=Asia/Tokyo \
        $exec_line >"$work/window.log" 2>&1 &
    app_pid=$!
    on_exit "stop_process $app_pid"
    wid=$(main_window) || fail "the window did not open: $(cat "$work/window.log")"
    [ -z "$shots" ] || import -window root "$shots/$1-window.png"
    xdotool windowfocus --sync "$wid"
    xdotool key alt+c
    if notice=$(timeout 5 xdotool search --sync --onlyvisible --name '^情報$' | head -n 1); then
        [ -z "$shots" ] || import -window root "$shots/$1-notice.png"
        xdotool windowfocus --sync "$notice"
        xdotool key Return
    fi
    wait_for -t 10 ended "$app_pid" || fail "the window did not close"
    wait "$app_pid" || fail "the program ended with status $?: $(cat "$work/window.log")"
    printf '%s' "$notice"
}
[ -n "$(close_window unrefreshed)" ] || fail "no sample notice on closing with the unrefreshed copy"

step "refresh-data.sh"
in_root env MITSUKETAROU_REGISTRY="$registry" /usr/lib/mitsuketarou/refresh-data.sh >"$work/refresh.log" 2>&1 || fail "refresh-data.sh failed: $(cat "$work/refresh.log")"
[ -L "$root/usr/lib/mitsuketarou/BankData.csv" ] || fail "the refresh replaced the link beside the programs"
[ "$(search --bank-code 0001 --branch-code 001)" = $'0001\tﾐｽﾞﾎ\t001\tﾘﾌﾚﾂｼﾕ' ] ||
    fail "the refreshed data is not what the programs read: $(search --bank-code 0001 --branch-code 001)"
cmp -s "$root$snapshot" <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ".$snapshot") || fail "the refresh changed the snapshot"
grep -q '最終更新' <<<"$(version_in_japan)" || fail "the refreshed copy still reads as the sample: $(version_in_japan)"
cp -p "$root$data" "$work/refreshed.csv"
quiet_verify "the refresh"
[ -z "$(close_window refreshed)" ] || fail "a sample notice on closing with the refreshed copy"

step "apt-get install --reinstall"
in_root apt-get install -y -q --reinstall "$package" >>"$work/apt.log" 2>&1 || fail "the reinstall failed: $(tail -n 30 "$work/apt.log")"
cmp -s "$root$data" "$work/refreshed.csv" || fail "the reinstall undid the refresh"
quiet_verify "the reinstall"

step "upgrade to $newer_version"
in_root apt-get install -y -q "$newer" >>"$work/apt.log" 2>&1 || fail "the upgrade failed: $(tail -n 30 "$work/apt.log")"
[ "$(in_root dpkg-query -W -f='${Version}' mitsuketarou)" = "$newer_version" ] || fail "the upgrade did not happen"
cmp -s "$root$data" "$work/refreshed.csv" || fail "the upgrade undid the refresh"
quiet_verify "the upgrade"

step "purge"
in_root apt-get purge -y -q mitsuketarou >>"$work/apt.log" 2>&1 || fail "the purge failed: $(tail -n 30 "$work/apt.log")"
left=$(cd "$root" && find usr var etc -path '*mitsuketarou*' 2>/dev/null)
[ -z "$left" ] || fail "the purge left: $left"

step "install, then upgrade an unrefreshed copy"
in_root apt-get install -y -q "$package" >>"$work/apt.log" 2>&1 || fail "the second install failed"
copy_is_snapshot "$root$snapshot" "installed again"
in_root apt-get install -y -q "$newer" >>"$work/apt.log" 2>&1 || fail "the second upgrade failed"
copy_is_snapshot "$root$snapshot" "upgraded without a refresh"
[ "$(search --bank-code 9999)" = $'9999\tﾃｽﾄ\t001\tｼﾝｼﾖｳﾋﾝ' ] || fail "the upgrade did not bring the new snapshot to the unrefreshed copy"
quiet_verify "the upgrade of an unrefreshed copy"
in_root apt-get remove -y -q mitsuketarou >>"$work/apt.log" 2>&1 || fail "the removal failed"
[ -f "$root$data" ] || fail "removing (not purging) the package removed the directory"
in_root apt-get purge -y -q mitsuketarou >>"$work/apt.log" 2>&1 || fail "the purge failed"
[ ! -e "$root/var/lib/mitsuketarou" ] || fail "the purge left /var/lib/mitsuketarou"

step "passed"
