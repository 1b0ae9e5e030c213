#!/usr/bin/env bash
# Drives the real program in a real X server: types a condition, walks to the search button with
# Enter, searches, clears, searches again and closes with C. Checks the window's size, that the
# grid shows what the search found, and that the program ends cleanly.
# Usage: WindowE2e.sh PROGRAM SCREENSHOT_DIR XPING
set -euo pipefail

program=$1
shots=$2
xping=$3
mkdir -p "$shots"
# A scratch folder in the build tree, where running programs is allowed.
work=$(mktemp -d -p "$(dirname "$shots")" e2e.XXXXXX)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The program reads BankData.csv beside itself, so it runs from a folder of its own.
cp "$program" "$work/mitsuketarou"
printf '%s\r\n' \
    '0001,ﾐｽﾞﾎ,001,ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ' \
    '0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,001,ﾎﾝﾃﾝ' \
    '0009,ﾐﾂｲｽﾐﾄﾓ,001,ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ' | iconv -f UTF-8 -t CP932 > "$work/BankData.csv"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

"$work/mitsuketarou" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'ミツケタロウ Ver2.3' | head -n 1) ||
    fail "the window did not appear: $(cat "$work/app.log")"
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "331x404" ] || fail "window is $geometry, not 331x404"
xdotool mousemove --window "$wid" 160 250
xdotool windowfocus --sync "$wid"
# Until the program has handled every key and event sent to it so far (and what those posted).
settle() { "$xping" "$wid" 3 || fail "the program does not answer: $(cat "$work/app.log")"; }
settle

mkdir -p "$shots"
# Mean brightness of one grid row (row 0 starts at y 72), 1.0 being white.
row_brightness() {
    import -window "$wid" "$work/shot.png"
    convert "$work/shot.png" -crop "280x16+12+$((74 + 20 * $1))" -colorspace Gray \
        -format '%[fx:mean]' info:
}
darker() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b - 0.02) }'; }
row_shown() { darker "$(row_brightness "$1")" "$empty_row"; }
# Waits up to 10 s for a grid row to become shown (or, with "not", to become empty).
wait_row() {
    local want=$1 row=$2
    for _ in $(seq 50); do
        if row_shown "$row"; then [ "$want" = shown ] && return 0; else [ "$want" = not ] && return 0; fi
        sleep 0.2
    done
    return 1
}
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/app.log")"; }

# The grid is drawn once its first row is white.
for _ in $(seq 50); do
    awk -v a="$(row_brightness 0)" 'BEGIN { exit !(a > 0.9) }' && break
    sleep 0.2
done
empty_row=$(row_brightness 0)
awk -v a="$empty_row" 'BEGIN { exit !(a > 0.9) }' || fail "the grid was not drawn"
xdotool type --delay 50 '0005'
for _ in 1 2 3 4; do xdotool key Return; done
settle
xdotool key Return  # on the search button: searches
wait_row shown 0 || fail "no row shown after the search"
alive
import -window "$wid" "$shots/after-search.png"
row_shown 1 && fail "a second row shown: the condition was not used"

xdotool key Return  # on the clear button: clears
wait_row not 0 || fail "the row is still shown after clearing"
alive

xdotool key Return Return  # on to the branch-code box
settle
xdotool type '001'
xdotool key Return Return  # branch name, search button
settle
xdotool key Return  # searches
wait_row shown 2 || fail "the second search did not show three rows"
alive
import -window "$wid" "$shots/after-second-search.png"

xdotool key c  # on the clear button, where the search left the focus: closes
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "C on a button did not close the window"
wait "$app_pid" || fail "the program ended with status $?: $(tail -n 40 "$work/app.log")"
app_pid=
echo "window end-to-end: passed"
