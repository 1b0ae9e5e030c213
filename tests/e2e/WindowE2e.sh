#!/usr/bin/env bash
# Drives the real program in a real X server: types a condition, walks to the search button with
# Enter, searches, clears, searches again, opens the about page from the credit line, searches
# with the data file gone (the error box), and closes with C with the shipped sample in place (the
# closing notice). Checks the window's size, the captions the window system sees, that the grid's
# column lines lie under the heading edges, that the grid shows what the search found, and that
# the program ends cleanly.
# Usage: WindowE2e.sh PROGRAM SCREENSHOT_DIR ABOUT_PAGE_FROM_PROGRAM XPING
set -euo pipefail

program=$1
shots=$2
about_from_program=$3
xping=$4
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
mkdir -p "$shots"
# A scratch folder in the build tree, where running programs is allowed.
scratch_dir work "$(dirname "$shots")" e2e
app_pid=
on_exit 'stop_process "$app_pid"'

# The program reads BankData.csv beside itself, so it runs from a folder of its own, laid out as
# the build tree is, with the about page where the build keeps it.
place_program "$work/bin" "$program"
page="$work/bin/$about_from_program"
mkdir -p "$(dirname "$page")"
cp "$(dirname "$program")/$about_from_program" "$page"
page=$(readlink -f "$page")
# Whatever the desktop is asked to open, as the desktop's opener receives it.
fake_opener "$work/fakebin" "$work/opened"
printf '%s\r\n' \
    '0001,ﾐｽﾞﾎ,001,ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ' \
    '0005,ﾐﾂﾋﾞｼﾕ-ｴﾌｼﾞｴｲ,001,ﾎﾝﾃﾝ' \
    '0009,ﾐﾂｲｽﾐﾄﾓ,001,ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ' | iconv -f UTF-8 -t CP932 > "$work/bin/BankData.csv"

start_xvfb "$work"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS XDG_CURRENT_DESKTOP
export QT_ENABLE_HIGHDPI_SCALING=0 PATH="$work/fakebin:$PATH"

# The shipped sample is stamped 09:00 Japan time, so the program runs as a user in Japan would.
TZ=Asia/Tokyo "$work/bin/mitsuketarou" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(main_window) ||
    fail "the window did not appear: $(cat "$work/app.log")"
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "331x404" ] || fail "window is $geometry, not 331x404"

# The caption exactly as the window system has it, in both the old and the new property.
check_caption() {
    local window=$1 want=$2 property got
    for property in WM_NAME _NET_WM_NAME; do
        got=$(LC_ALL=C.UTF-8 xprop -id "$window" "$property" | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
        [ "$got" = "$want" ] || fail "$property is \"$got\", not \"$want\""
    done
}
check_caption "$wid" 'ミツケタロウ Ver2.3'
# Waits up to 10 s for a window named exactly name and prints its id.
wait_window() {
    timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}
# Whether a box stands in the middle of the screen (1024 x 768) within two pixels.
centred() {
    local x y w h
    eval "$(xdotool getwindowgeometry --shell "$1")"
    x=$X y=$Y w=$WIDTH h=$HEIGHT
    awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" \
        'BEGIN { cx = x + w / 2 - 512; cy = y + h / 2 - 384; exit !(cx * cx <= 4 && cy * cy <= 4) }'
}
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
# Whether a grid row is shown (or, with "not", empty).
row_is() { if row_shown "$2"; then [ "$1" = shown ]; else [ "$1" = not ]; fi; }
# Waits for a grid row to become shown (or, with "not", to become empty); each look is a
# screenshot, so it allows 20 s.
wait_row() { wait_for -t 20 row_is "$1" "$2"; }
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/app.log")"; }

# The grid is drawn once its first row is white.
white() { awk -v a="$(row_brightness "$1")" 'BEGIN { exit !(a > 0.9) }'; }
wait_for -t 20 white 0 || true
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

# One row of pixels as gray levels 0-255, x from 0.
pixel_row() {
    convert "$shots/after-search.png" -crop "331x1+0+$1" -colorspace Gray -depth 8 gray:- |
        od -An -tu1 -v | tr -s ' ' '\n' | sed '/^$/d'
}
# The heading band's vertical edges (black, just below its top) and the grid's column lines (the
# only marks in the last pixel row of the first row's cells), each within one pixel of the other.
edges=$(pixel_row 55 | awk '$1 < 64 { print NR - 1 }' | awk '$1 > 10' | tr '\n' ' ')
lines=$(pixel_row 92 | awk 'NR > 12 && NR <= 302 && $1 < 240 { print NR - 1 }' | tr '\n' ' ')
[ -n "$edges" ] && [ -n "$lines" ] || fail "no heading edges ($edges) or column lines ($lines)"
near() { awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, p, " "); m = split(b, q, " ");
    for (i = 1; i <= n; i++) { ok = 0; for (j = 1; j <= m; j++) { d = p[i] - q[j];
        if (d * d <= 1) ok = 1 } if (!ok) exit 1 } }'; }
near "$lines" "$edges" || fail "column lines at $lines, heading edges at $edges"
near "$edges" "$lines" || fail "heading edges at $edges, column lines at $lines"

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

# The credit line opens the about page that comes with the program, as a local file.
xdotool mousemove --window "$wid" 120 398 click 1
wait_for test -s "$work/opened" || true
[ "$(cat "$work/opened" 2>/dev/null)" = "file://$page" ] ||
    fail "the credit line opened \"$(cat "$work/opened" 2>/dev/null)\", not file://$page"
alive

# A search with the data file gone: the error box, captioned with the application title only.
mv "$work/bin/BankData.csv" "$work/BankData.csv.away"
xdotool mousemove --window "$wid" 173 16 click 1
box=$(wait_window 'ミツケタロウ') || fail "no error box after a search without data"
check_caption "$box" 'ミツケタロウ'
import -window "$box" "$shots/error-box.png"
xdotool windowfocus --sync "$box"
xdotool key Return
box_gone() { ! xdotool search --onlyvisible --name '^ミツケタロウ$' >/dev/null; }
wait_for box_gone || true
xdotool search --onlyvisible --name '^ミツケタロウ$' >/dev/null && fail "Enter did not close the error box"
alive

# The shipped sample in place, with its stamp: C on the clear button, where the search left the
# focus, closes the window and brings the closing notice.
cp -p "$(dirname "$program")/BankData.csv" "$work/bin/BankData.csv"
xdotool windowfocus --sync "$wid"
xdotool key c
notice=$(wait_window '情報') || fail "no closing notice with the sample in place"
check_caption "$notice" '情報'
centred "$notice" || fail "the closing notice is not centred: $(xdotool getwindowgeometry "$notice")"
import -window "$notice" "$shots/closing-notice.png"
xdotool windowfocus --sync "$notice"
xdotool key Return
wait_for -t 5 ended "$app_pid" || true
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after the closing notice"
wait "$app_pid" || fail "the program ended with status $?: $(tail -n 40 "$work/app.log")"
app_pid=
echo "window end-to-end: passed"
