#!/usr/bin/env bash
# Refreshes a BankData.csv with the newest zengin-code data: mitsuketarou-import --fetch downloads
# the package from the npm registry and imports it. The importer replaces the file only once the
# new one is complete and checked, so a failed download or import leaves the old file as it was.
#
# Usage: refresh-data.sh [FOLDER | FILE.csv]
#   FOLDER    the folder of the program whose BankData.csv is refreshed; by default the folder this
#             script is installed in, or build/bin when it runs from a source checkout. Where
#             BankData.csv is a link (the Debian package's names /var/lib/mitsuketarou), the file
#             it names is refreshed and the link stays
#   FILE.csv  a directory file anywhere else
# Needs the network (no npm). An installed program's folder needs sudo. A refresh that would leave
# fewer than 90 % of the current records is refused; run mitsuketarou-import yourself to accept it.
set -euo pipefail

fail() {
    echo "refresh-data.sh: $*" >&2
    exit 1
}

usage() {
    sed -n '2,14s/^# \{0,1\}//p' "$0"
}

here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    usage
    exit 0
fi
# "--" ends the options; a name ending in .csv is a file even when it starts with "-".
if [ "${1:-}" = "--" ]; then
    shift
elif [[ ${1:-} == -* && ${1:-} != *.csv ]]; then
    echo "refresh-data.sh: unknown option: $1" >&2
    usage >&2
    exit 2
fi
if [ $# -gt 1 ]; then
    usage >&2
    exit 2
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

# Only this program's own importer runs: the one installed beside this script, the build of this
# checkout, or the one on the PATH. A mitsuketarou-import beside the target never runs, since
# whoever can write into that folder is not always the user who refreshes (often root).
importer=$here/mitsuketarou-import
[ -x "$importer" ] || importer=$here/../build/bin/mitsuketarou-import
[ -x "$importer" ] || importer=$(command -v mitsuketarou-import) ||
    fail "mitsuketarou-import not found (build the program first)"
# The file a link names is the one refreshed (the importer follows it as well); named here, so
# that every message says which file that is.
if [ -L "$target" ]; then
    target=$(readlink -f -- "$target") || fail "$target links to a folder that is not there"
fi

# The importer fetches the newest package from the npm registry (MITSUKETAROU_REGISTRY names
# another, such as a company's mirror), checks it against the digest the registry gives and imports
# it; its own message says why a fetch failed (offline, proxy, certificate). "--": a target whose
# name starts with "-" is still a file, never an option.
"$importer" --fetch -- "$target" || fail "$target is unchanged"

# The history of gone codes (BankHistory.csv beside the target) is made again from every release
# the registry keeps. The directory is refreshed by now whatever happens here: a failure leaves
# the old history as it was, and the search never needs one.
history=$(dirname -- "$target")/BankHistory.csv
history_failed() {
    echo "refresh-data.sh: $1; the history of gone codes $history is unchanged" >&2
    exit 0
}
echo "Fetching every zengin-code release for the history of gone codes..."
"$importer" --history "$history" --fetch || history_failed "the history could not be made"
