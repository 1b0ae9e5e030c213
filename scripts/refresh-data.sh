#!/usr/bin/env bash
# Refreshes a BankData.csv with the newest zengin-code data: fetches the package with npm into a
# temporary folder and runs mitsuketarou-import on it. The importer replaces the file only once the
# new one is complete and checked, so a failed download or import leaves the old file as it was.
#
# Usage: refresh-data.sh [FOLDER | FILE.csv]
#   FOLDER    the folder of the program whose BankData.csv is refreshed; by default the folder this
#             script is installed in, or build/bin when it runs from a source checkout. Where
#             BankData.csv is a link (the Debian package's names /var/lib/mitsuketarou), the file
#             it names is refreshed and the link stays
#   FILE.csv  a directory file anywhere else
# Needs npm and the network. An installed program's folder needs sudo.
set -euo pipefail

fail() {
    echo "refresh-data.sh: $*" >&2
    exit 1
}

here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
if [ $# -gt 1 ] || [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    sed -n '2,13s/^# \{0,1\}//p' "$0"
    [ $# -le 1 ] && exit 0 || exit 2
fi

if [ $# -eq 1 ] && [[ $1 == *.csv ]]; then
    target=$1
    folder=$(dirname -- "$target")
else
    if [ $# -eq 1 ]; then
        folder=$1
    elif [ -x "$here/mitsuketarou-import" ]; then
        folder=$here
    else
        folder=$here/../build/bin
    fi
    target=$folder/BankData.csv
fi
[ -d "$folder" ] || fail "$folder is not a folder (build the program first, or name its folder)"

# The importer of the same program first, then one on the PATH.
importer=$folder/mitsuketarou-import
[ -x "$importer" ] || importer=$here/mitsuketarou-import
[ -x "$importer" ] || importer=$here/../build/bin/mitsuketarou-import
[ -x "$importer" ] || importer=$(command -v mitsuketarou-import) ||
    fail "mitsuketarou-import not found (build the program first)"
# The file a link names is the one refreshed (the importer follows it as well); named here, so
# that every message says which file that is.
if [ -L "$target" ]; then
    target=$(readlink -f -- "$target") || fail "$target links to a folder that is not there"
fi

command -v npm >/dev/null || fail "npm is needed (Debian: apt-get install npm)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Fetching the newest zengin-code package with npm..."
# A cache of its own keeps the user's npm cache (and root's, under sudo) out of it.
if ! (cd "$work" && npm pack --silent --cache "$work/cache" zengin-code@latest >"$work/packed"); then
    fail "npm could not fetch zengin-code; $target is unchanged"
fi
package=$work/$(tail -n 1 "$work/packed")
[ -f "$package" ] || fail "npm left no package; $target is unchanged"

# "--": a target whose name starts with "-" is still a file, never an option.
"$importer" -- "$package" "$target"
