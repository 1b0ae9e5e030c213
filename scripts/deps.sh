#!/usr/bin/env bash
# Installs the Debian packages that one or more purposes need, where they are missing. Runs apt
# only when something is missing; uses sudo when not root.
#
# Usage: deps.sh PURPOSE...    (default: run)
#   run      building and running the programs (scripts/run.sh)
#   test     the test command's builds and checks beyond that: tests, benchmarks, fuzzers,
#            formatting (scripts/test.sh, bench/run.sh, fuzz/run.sh)
#   windows  cross-building the Windows programs and running them under Wine
#            (scripts/build-windows.sh, scripts/test-windows.sh)
#   package  building and checking the Debian package, and trying it on a fresh root
#            (scripts/build-deb.sh, tests/debian/ChrootTest.sh)
#   refresh  fetching new data (scripts/refresh-data.sh)
set -euo pipefail

run=(
    g++ cmake ninja-build pkg-config
    nlohmann-json3-dev libarchive-dev libcurl4-openssl-dev
    qt6-base-dev qt6-qpa-plugins libgl-dev
    fonts-ipafont-gothic
    # The window on a virtual display where there is no desktop (xvfb-run).
    xvfb xauth
)
test=(
    libgtest-dev libgmock-dev libbenchmark-dev libxcb1-dev
    xdotool x11-utils imagemagick xclip
    clang libclang-rt-14-dev libfuzzer-14-dev strace util-linux procps
    dbus at-spi2-core python3-gi gir1.2-atspi-2.0
    fcitx5 fcitx5-mozc fcitx5-frontend-qt6
    clang-format-14 tzdata
    hyperfine time
    # The fetch's tests: a stand-in registry, a certificate of its own, a terminal (script).
    python3 openssl ca-certificates
)
windows=(
    # MinGW-w64 and its zlib, GoogleTest's source, the icon made from the XPM, Wine with the X
    # libraries its display driver loads on a virtual display, the installer tool and zip.
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest imagemagick
    wine wine64 xvfb xauth
    libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1
    wixl msitools zip unzip
)
package=(debhelper dpkg-dev fakeroot lintian debootstrap)
# The importer fetches the data itself (libcurl, in run); the certificates it checks against.
refresh=(ca-certificates)

[ $# -gt 0 ] || set -- run
packages=()
for purpose in "$@"; do
    case $purpose in
    run) packages+=("${run[@]}") ;;
    test) packages+=("${test[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    package) packages+=("${package[@]}") ;;
    refresh) packages+=("${refresh[@]}") ;;
    *)
        sed -n '4,13s/^# \{0,1\}//p' "$0" >&2
        exit 2
        ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != "installed" ] &&
        [[ " ${missing[*]} " != *" $package "* ]]; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing for $*: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run this as root or install sudo." >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
