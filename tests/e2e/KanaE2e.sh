#!/usr/bin/env bash
# Drives the real program in a real X server: types "shinjuku" in romaji into the branch-name box,
# searches, selects the first two result rows with the mouse and copies them with Ctrl+C, then
# copies all rows. The clipboard must hold what the command-line search finds for the half-width
# spelling ｼﾝｼﾞﾕｸ, with the written names after the four columns (--written).
# Usage: KanaE2e.sh PROGRAM SEARCH_TOOL DATA_FILE SCREENSHOT_DIR
set -euo pipefail

program=$1
tool=$2
data=$3
shots=$4
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
mkdir -p "$shots"
scratch_dir work "$(dirname "$shots")" kana
app_pid=
on_exit 'stop_process "$app_pid"'

place_program "$work" "$program" "$data"
all_rows=$("$tool" --data "$work/BankData.csv" --raw --written --branch-name 'ｼﾝｼﾞﾕｸ')
[ "$(printf '%s\n' "$all_rows" | wc -l)" -ge 2 ] || fail "the data holds fewer than two ｼﾝｼﾞﾕｸ rows"
[ "$("$tool" --data "$work/BankData.csv" --written --branch-name shinjuku)" = "$all_rows" ] ||
    fail "the command-line search of shinjuku differs from ｼﾝｼﾞﾕｸ"
expected=$(printf '%s\n' "$all_rows" | head -n 2)

start_xvfb "$work"
unset QT_IM_MODULE XMODIFIERS

"$work/mitsuketarou" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(main_window) ||
    fail "the window did not appear: $(cat "$work/app.log")"
xdotool windowfocus --sync "$wid"

# A picture of one area of the window (x, y, width, height), as a checksum. Each look is a
# screenshot, so the waits for a change allow 20 s.
area() {
    import -window "$wid" "$work/area.png"
    convert "$work/area.png" -crop "${3}x${4}+${1}+${2}" +repage -format '%#' info:
}
branch_box() { area 196 32 105 20; }
changed() { [ "$(branch_box)" != "$1" ]; }
settled() {
    local now
    now=$(branch_box)
    [ "$now" = "$last" ] && return 0
    last=$now
    return 1
}

# Enter walks on to the branch-name box, whose frame shows the focus when it arrives.
empty=$(branch_box)
for _ in 1 2 3; do xdotool key --delay 50 Return; done
wait_for -t 20 changed "$empty" || fail "the focus did not reach the branch-name box"
empty=$(branch_box)
xdotool type --delay 50 'shinjuk'
wait_for -t 20 changed "$empty" || fail "nothing appeared in the branch-name box"
last=
wait_for settled || true
import -window "$wid" "$shots/kana-pending.png"  # ｼﾝｼﾞｭ and an underlined k
xdotool type --delay 50 'u'
before=$(branch_box)
wait_for -t 20 changed "$before" || fail "the last syllable did not resolve"
last=
wait_for settled || true
import -window "$wid" "$shots/kana-typed.png"  # ｼﾝｼﾞｭｸ

grid_empty=$(area 12 74 280 16)
focused_box=$(branch_box)
xdotool key Return  # moves on to the search button: the box's focus frame goes
wait_for -t 20 changed "$focused_box" || fail "the focus did not leave the branch-name box"
xdotool key Return  # searches
grid_filled() { [ "$(area 12 74 280 16)" != "$grid_empty" ]; }
wait_for -t 20 grid_filled || { import -window "$wid" "$shots/kana-failed.png"; fail "no row shown after the search"; }
import -window "$wid" "$shots/kana-search.png"

# Rows 0 and 1 of the grid (which starts at 9, 72; rows are 20 pixels high).
xdotool mousemove --window "$wid" 100 82 click 1
xdotool keydown shift mousemove --window "$wid" 100 102 click 1 keyup shift
printf 'untouched' | xclip -selection clipboard
xdotool key ctrl+c
clipboard_holds() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$expected" ]; }
wait_for clipboard_holds ||
    fail "the clipboard holds '$(xclip -selection clipboard -o 2>/dev/null)', not '$expected'"
import -window "$wid" "$shots/kana-copied.png"
# Every row the search found is every row the half-width spelling finds.
expected=$all_rows
xdotool key ctrl+a ctrl+c
wait_for clipboard_holds || fail "the window's rows for shinjuku differ from those for ｼﾝｼﾞﾕｸ"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/app.log")"
echo "kana input end-to-end: passed"
