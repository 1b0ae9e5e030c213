#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, where they are missing.
# Runs apt only when something is missing; uses sudo when not root.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev libarchive-dev libcurl4-openssl-dev dpkg-dev
    qt6-base-dev qt6-qpa-plugins libgl-dev
    fonts-ipafont-gothic
    xvfb xauth xdotool x11-utils imagemagick xclip
    clang libclang-rt-14-dev libfuzzer-14-dev strace util-linux
    dbus at-spi2-core python3-gi gir1.2-atspi-2.0 procps
    fcitx5 fcitx5-mozc fcitx5-frontend-qt6
    clang-format-14 tzdata libxcb1-dev
    hyperfine time
    # The fetch's tests: a stand-in registry, a certificate of its own, a terminal (script).
    python3 openssl ca-certificates
    # The Windows build: MinGW-w64 and its zlib, GoogleTest's source, Wine with the X libraries
    # its display driver loads, the installer tool and zip.
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 wixl msitools zip unzip
    libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1
    debhelper lintian fakeroot debootstrap
)

missing=()
for package in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != "installed" ]; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Run this as root or install sudo." >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
