#!/usr/bin/env bash
# Makes the Windows installer from a portable folder (cmake --install of build-win/): wixl with
# cmake/Mitsuketarou.wxs, then the tables wixl cannot write (scripts/msi-tables.sh).
# Usage: make-msi.sh PORTABLE_FOLDER VERSION OUTPUT.msi
#   SAMPLE_TIME (environment): the shipped sample's stamp as a wall-clock time in Japan,
#   YYYY-MM-DD hh:mm:ss; by default the one in CMakeLists.txt
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
portable=$1 version=$2 output=$3
[ -f "$portable/BankData.csv" ] || { echo "make-msi.sh: $portable has no BankData.csv" >&2; exit 1; }
sample_time=${SAMPLE_TIME:-$(sed -n 's/^set(MITSUKETAROU_SAMPLE_TIME "\(.*\)")/\1/p' "$here/../CMakeLists.txt")}
case $output in /*) ;; *) output=$PWD/$output ;; esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$portable" "$work/files"
# A cabinet keeps a wall-clock time with no zone, and Windows Installer sets it as the local time
# of the machine it installs on; wixl writes the file's time as it reads in UTC. So the sample is
# given its Japan wall-clock time as a UTC time here, and an install in Japan stamps it exactly
# as the zip does (09:00 Japan time).
touch -m -d "$sample_time UTC" "$work/files/BankData.csv"
window=no
[ -f "$work/files/mitsuketarou.exe" ] && window=yes
license=no
[ -f "$work/files/LICENSE.txt" ] && license=yes
# wixl takes its sources relative to the folder it runs in.
(cd "$work" && wixl -a x64 -D Version="$version" -D SourceDir=files -D WindowProgram=$window \
    -D ProgramLicense=$license -o "$work/package.msi" "$here/../cmake/Mitsuketarou.wxs")
bash "$here/msi-tables.sh" "$work/package.msi"
mv "$work/package.msi" "$output"
