#!/usr/bin/env bash
# Runs the real program under strace in a real X server, through start, a search, a failing
# search with its error box, the credit link (the desktop's opener is a stub that only says what
# it was given) and close, and checks that no process of the program opened a file for writing,
# created, renamed, linked, removed or truncated one.
# Usage: WritesNothingE2e.sh PROGRAM
#
# The program runs in a desktop session as a desktop gives it: a runtime folder and a session
# bus. Without them Qt makes a runtime folder of its own (/tmp/runtime-<user>), and libdbus
# starts a bus by itself, which writes ~/.dbus/session-bus/; those writes are Qt's and the
# system's, not the program's. With them, Qt only checks that the runtime folder exists (a mkdir
# that fails with EEXIST), and that is the one call let through below.
set -euo pipefail

program=$1
work=$(mktemp -d -p "$(dirname "$program")" writes.XXXXXX)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/app" "$work/stub" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$work/app/mitsuketarou"
printf '%s\r\n' '0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ' '0002,ｴｲ,x,ﾎﾝﾃﾝ' | iconv -f UTF-8 -t CP932 >"$work/app/BankData.csv"
# The desktop's opener, found on the PATH by Qt: it writes nothing, it only says what it got.
cat >"$work/stub/xdg-open" <<'STUB'
#!/bin/sh
echo "opener called with: $*" >&2
STUB
chmod +x "$work/stub/xdg-open"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime PATH=$work/stub:$PATH
# The leak checker cannot work in a traced process; the other tests look for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The session bus is the desktop's, started outside the trace; only the program is traced.
dbus-run-session -- strace -f -qq -o "$work/trace.log" \
    -e trace=open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,rmdir,truncate,ftruncate,mknod,mknodat \
    "$work/app/mitsuketarou" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name 'ミツケタロウ Ver2.3' | head -n 1) ||
    fail "the window did not appear: $(cat "$work/app.log")"
xdotool windowfocus --sync "$wid"
# Waits up to 10 s for a condition.
wait_for() {
    for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
    return 1
}
searches() { grep -c 'BankData.csv", O_RDONLY' "$work/trace.log" || true; }
box_shown() { xdotool search --onlyvisible --name '^ミツケタロウ$' >/dev/null 2>&1; }

xdotool type --delay 50 '0001'
for _ in 1 2 3 4 5; do xdotool key --delay 80 Return; done  # walk to the search button, search
wait_for test "$(searches)" -ge 1 || fail "the search did not read the file"
xdotool key Return  # clear
sleep 0.3
xdotool type --delay 50 '0002'
for _ in 1 2 3 4 5; do xdotool key --delay 80 Return; done
wait_for box_shown || fail "no error box for the failing search"
box=$(xdotool search --onlyvisible --name '^ミツケタロウ$' | head -n 1)
xdotool windowfocus --sync "$box" key Return
wait_for bash -c "! xdotool search --onlyvisible --name '^ミツケタロウ$' >/dev/null 2>&1" ||
    fail "the error box did not go away"

xdotool mousemove --window "$wid" 120 397 click 1  # the credit line
wait_for grep -q 'opener called with: [a-z]*:' "$work/app.log" ||
    fail "the credit link did not reach the opener: $(cat "$work/app.log")"

xdotool windowfocus --sync "$wid" key alt+c
wait_for bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the window did not close"
wait "$app_pid" || fail "the program ended with status $?: $(tail -n 20 "$work/app.log")"
app_pid=

[ "$(searches)" -ge 2 ] || fail "the trace does not show both searches"
# Every open that may write, and every call that changes a name; /dev/null and the terminal are
# not files.
writes=$(grep -E '(open|openat|openat2|creat)\(' "$work/trace.log" |
    grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|creat\(' |
    grep -vE '"/dev/(null|tty|pts/[0-9]+)"' || true)
changes=$(grep -E '^[0-9]+ +(mkdir|mkdirat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|unlink|unlinkat|rmdir|truncate|ftruncate|mknod|mknodat)\(' \
    "$work/trace.log" |
    # Qt makes sure the runtime folder exists; where it does, the call changes nothing.
    grep -vF "mkdir(\"$XDG_RUNTIME_DIR\", 0700) = -1 EEXIST" || true)
if [ -n "$writes$changes" ]; then
    fail "the program wrote to the file system:
$writes
$changes"
fi
echo "writes nothing: passed ($(wc -l <"$work/trace.log") traced calls, none writing)"
