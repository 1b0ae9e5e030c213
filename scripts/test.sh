#!/usr/bin/env bash
# Builds everything and runs every test twice: a normal build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the Windows programs, cross-built, with their tests under Wine.
# Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each leg's time is printed as it ends, and all of them again at the end.
leg_name=
leg_start=$SECONDS
leg_times=()
leg() {
    if [ -n "$leg_name" ]; then
        leg_times+=("$(printf '%-45s %4d s' "$leg_name" $((SECONDS - leg_start)))")
        echo "== $leg_name: $((SECONDS - leg_start)) s =="
    fi
    leg_name=$1
    leg_start=$SECONDS
    [ -z "$leg_name" ] || echo "== $leg_name =="
}

leg "Packages"
bash scripts/deps.sh run test windows package
jobs=${MITSUKETAROU_JOBS:-$(nproc)}

# Configures, builds and tests one of the builds CMakePresets.json names. A failed test fails the
# suite at once: it is not run again.
run_suite() {
    local preset=$1
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
}

leg "Formatting"
# Every C++ file of the project must already be as .clang-format wants it. Git knows which files
# are the project's (new ones included); a copy without git is searched, build trees left out.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t sources < <(find . \( -path ./build -o -path "./build-*" \) -prune -o \
        \( -name '*.cpp' -o -name '*.h' \) -type f -print)
fi
clang-format-14 --dry-run --Werror "${sources[@]}"

leg "Layering"
# Includes name their folder, so the layers can be checked: text/ stands on nothing of ours,
# search/ on text/ only, import/ on both, and none of them sees Qt or the window.
layer_check() {
    local folder=$1 pattern=$2
    if grep -rnE "$pattern" "$folder" --include='*.cpp' --include='*.h'; then
        echo "$folder/ includes what its layer must not (above)" >&2
        exit 1
    fi
}
layer_check text '#include +(<Q|"(search|import|platform|window|tools)/)'
layer_check search '#include +(<Q|"(import|platform|window|tools)/)'
layer_check import '#include +(<Q|"(platform|window|tools)/)'
# The window is written against platform/'s interface only, the same for every system; that
# interface and what its backends share name no system's headers, and know nothing above them.
layer_check window '#include +(<Q|<windows\.h>|"(platform/(qt|win32)|import|tools)/)|Q_OBJECT'
if grep -nE '#include +(<Q|<windows\.h>|"(platform/(qt|win32)|window|import|tools)/)' platform/*.h platform/*.cpp; then
    echo "platform/ (outside its backends) includes what its layer must not (above)" >&2
    exit 1
fi
# Each backend is one room: the Win32 one sees no Qt, the Qt one no Windows headers.
layer_check platform/win32 '#include +(<Q|"platform/qt/)'
layer_check platform/qt '#include +(<windows\.h>|"platform/win32/)'

leg "Normal build"
run_suite default
leg "Debian package"
# Built from debian/ as Debian builds it (hardened), lintian clean, then its contents checked. Its
# tests have just run in the normal build, so the package is built without them (nocheck);
# debian/rules still runs them, under a virtual display, when Debian builds it.
DEB_BUILD_OPTIONS=nocheck MITSUKETAROU_JOBS=$jobs bash scripts/build-deb.sh build-deb
bash tests/debian/PackageTest.sh build-deb/mitsuketarou_[0-9]*.deb
bash tests/debian/PostinstTest.sh
leg "Sanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
run_suite sanitize
leg "Windows build (MinGW-w64, tests under Wine)"
bash scripts/test-windows.sh
leg "Fuzzers (a short bounded run each)"
MITSUKETAROU_JOBS=$jobs bash fuzz/run.sh "${MITSUKETAROU_FUZZ_SECONDS:-25}"
leg ""
echo "== Time per leg =="
printf '%s\n' "${leg_times[@]}"
echo "total $SECONDS s"
