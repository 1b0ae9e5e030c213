#!/usr/bin/env bash
# Makes the Debian package from debian/ and checks it with lintian. Builds in a scratch copy of the
# source (dpkg-buildpackage writes into the source tree and beside it), runs the test suite as the
# package build does, and fails on any lintian error or warning that no override justifies.
#
# Usage: build-deb.sh [OUTPUT_FOLDER]    (default: build-deb)
#   The .deb, the .changes and the source package (.dsc) end up in OUTPUT_FOLDER, the build's log
#   in OUTPUT_FOLDER/build.log and lintian's in OUTPUT_FOLDER/lintian.log.
#   MITSUKETAROU_JOBS=N builds and tests with N jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

# The test suite runs in the package build unless DEB_BUILD_OPTIONS has nocheck.
purposes=(run package)
[[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]] || purposes+=(test)
bash scripts/deps.sh "${purposes[@]}"
out=$(mkdir -p "${1:-build-deb}" && cd "${1:-build-deb}" && pwd)
jobs=${MITSUKETAROU_JOBS:-$(nproc)}
rm -rf "${out:?}"/*
mkdir "$out/source"

# The project's files only: what git knows (new files included), or without git everything but
# the build trees.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
        tar -cf - --null -T - | tar -xf - -C "$out/source"
else
    tar -cf - --exclude=./build --exclude='./build-*' . | tar -xf - -C "$out/source"
fi

started=$(date +%s)
(
    cd "$out/source"
    # The source package first, from the clean copy, so that lintian sees it as well.
    dpkg-source -z1 -b .
    DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b
) >"$out/build.log" 2>&1 || {
    tail -n 60 "$out/build.log" >&2
    echo "build-deb.sh: the package build failed (whole log: $out/build.log)" >&2
    exit 1
}
built=$(date +%s)
echo "package built in $((built - started)) s: $(cd "$out" && ls ./*.deb | tr '\n' ' ')"

# Every tag goes into the log, overridden ones too (with the reasons their files give). The package
# fails on an error or a warning, and on any word of a hardening flag missing, whatever its level.
lintian --info --display-info --show-overrides --fail-on none "$out"/*.dsc "$out"/*.changes \
    >"$out/lintian.log" 2>&1 || {
    cat "$out/lintian.log" >&2
    echo "build-deb.sh: lintian could not check the package" >&2
    exit 1
}
if grep -E '^(E|W): |^[A-Z]: [^ ]+: hardening-' "$out/lintian.log" >&2; then
    echo "build-deb.sh: lintian found the errors or warnings above (whole log: $out/lintian.log)" >&2
    exit 1
fi
echo "lintian in $(($(date +%s) - built)) s: no error or warning; overridden: $(grep -c '^O: ' "$out/lintian.log"), information: $(grep -c '^I: ' "$out/lintian.log")"
