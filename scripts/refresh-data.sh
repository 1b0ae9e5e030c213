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
# Needs npm and the network. An installed program's folder needs sudo. A refresh that would leave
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

command -v npm >/dev/null || fail "npm is needed (Debian: apt-get install npm)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Fetching the newest zengin-code package with npm..."
# A cache of its own keeps the user's npm cache (and root's, under sudo) out of it. npm's own
# account of a failure (offline, proxy, certificate) is shown as it wrote it; its notices on
# success are not. It writes no log file, which would go with the temporary folder.
if ! (cd "$work" && npm pack --cache "$work/cache" --logs-max=0 zengin-code@latest \
    >"$work/packed" 2>"$work/npm.log"); then
    cat "$work/npm.log" >&2
    fail "npm could not fetch zengin-code; $target is unchanged"
fi
package=$work/$(tail -n 1 "$work/packed")
[ -f "$package" ] || fail "npm left no package; $target is unchanged"

# "--": a target whose name starts with "-" is still a file, never an option.
"$importer" -- "$package" "$target"

# The history of gone codes (BankHistory.csv beside the target) is made again from every release
# the registry keeps. The directory is refreshed by now whatever happens here: a failure leaves
# the old history as it was, and the search never needs one.
history=$(dirname -- "$target")/BankHistory.csv
history_failed() {
    echo "refresh-data.sh: $1; the history of gone codes $history is unchanged" >&2
    exit 0
}
echo "Fetching every zengin-code release for the history of gone codes..."
mkdir "$work/releases"
versions=$(cd "$work" && npm view --cache "$work/cache" --logs-max=0 zengin-code versions --json \
    2>"$work/npm.log") || history_failed "npm could not list the zengin-code releases"
releases=()
for version in $(printf '%s' "$versions" | tr -d '[]",' | tr -s ' \n' '\n'); do
    # Versions are the registry's own names; anything else is not asked for.
    [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(-p[0-9]{8})?$ ]] || continue
    (cd "$work/releases" && npm pack --cache "$work/cache" --logs-max=0 "zengin-code@$version" \
        >"$work/packed" 2>"$work/npm.log") || history_failed "npm could not fetch zengin-code@$version"
    releases+=("$work/releases/$(tail -n 1 "$work/packed")")
done
[ "${#releases[@]}" -ge 2 ] || history_failed "the registry lists fewer than two releases"
"$importer" --history "$history" "${releases[@]}" || history_failed "the history could not be made"
