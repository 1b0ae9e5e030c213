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
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
scratch_dir work "$(dirname "$program")" writes
app_pid=
on_exit 'stop_process "$app_pid"'

place_program "$work/app" "$program"
mkdir -p "$work/stub" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
printf '%s\r\n' '0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ' '0002,ｴｲ,x,ﾎﾝﾃﾝ' | iconv -f UTF-8 -t CP932 >"$work/app/BankData.csv"
# The desktop's opener, found on the PATH by Qt: it writes nothing, it only says what it got.
cat >"$work/stub/xdg-open" <<'STUB'
#!/bin/sh
echo "opener called with: $*" >&2
STUB
chmod +x "$work/stub/xdg-open"

start_xvfb "$work"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime PATH=$work/stub:$PATH
# The leak checker cannot work in a traced process; the other tests look for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# The session bus is the desktop's, started outside the trace; only the program is traced.
dbus-run-session -- strace -f -qq -o "$work/trace.log" \
    -e trace=open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,rmdir,truncate,ftruncate,mknod,mknodat \
    "$work/app/mitsuketarou" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(main_window 30) ||
    fail "the window did not appear: $(cat "$work/app.log")"
xdotool windowfocus --sync "$wid"
searches() { grep -c 'BankData.csv", O_RDONLY' "$work/trace.log" || true; }
box_shown() { xdotool search --onlyvisible --name '^ミツケタロウ$' >/dev/null 2>&1; }
box_gone() { ! box_shown; }

xdotool type --delay 50 '0001'
for _ in 1 2 3 4 5; do xdotool key --delay 80 Return; done  # walk to the search button, search
wait_for test "$(searches)" -ge 1 || fail "the search did not read the file"
# The bank code box by the mouse, its text replaced. Input events are handled in the order they
# come, and the search that opened the file runs to its end before the click is handled, so
# nothing needs waiting for.
xdotool mousemove --window "$wid" 30 42 click 1
xdotool key --delay 50 End BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 50 '0002'
for _ in 1 2 3 4 5; do xdotool key --delay 80 Return; done
wait_for box_shown || fail "no error box for the failing search"
box=$(xdotool search --onlyvisible --name '^ミツケタロウ$' | head -n 1)
xdotool windowfocus --sync "$box" key Return
wait_for box_gone ||
    fail "the error box did not go away"

xdotool mousemove --window "$wid" 120 397 click 1  # the credit line
wait_for grep -q 'opener called with: [a-z]*:' "$work/app.log" ||
    fail "the credit link did not reach the opener: $(cat "$work/app.log")"

xdotool windowfocus --sync "$wid" key alt+c
wait_for ended "$app_pid" || fail "the window did not close"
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
