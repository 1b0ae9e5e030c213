#!/usr/bin/env bash
# Drives the Windows program under Wine in a real X server, from a folder named in Japanese, with
# a Wine prefix of its own: the captions, the Enter walk through the boxes, a search by bank code
# and one by a branch name typed in romaji with their counts, ten searches whose counts must equal
# the reference tool's, the credit line, an error box for a bad line and one for a file another
# program holds open for writing, and the closing notice with the shipped sample in place. WindowProbe (a Windows program beside it) reads the window's
# controls as a screen reader would; xdotool types and clicks as a user does.
# Usage: Win32WindowE2e.sh PROGRAM PROBE SAMPLE_DATA ABOUT_PAGE SCREENSHOT_DIR REFERENCE_SEARCH...
# REFERENCE_SEARCH is the command (and its first arguments) that prints one line per row found,
# given --data FILE and the conditions (the Linux build's mitsuketarou-search, or the Windows one
# under Wine).
set -euo pipefail

program=$1
probe_program=$2
sample=$3
about=$4
shots=$5
shift 5
reference=("$@")
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/Wine.sh"
mkdir -p "$shots"
# A failure leaves a picture of the screen as it was.
fail() {
    import -window root "$shots/win32-failed.png" 2>/dev/null || true
    echo "FAIL: $*" >&2
    exit 1
}
scratch_dir work "$(dirname "$shots")" win32-e2e
app_pid=

# The program, its directory and its about page in a folder whose name is Japanese.
folder="$work/ミツケタロウ 試験"
mkdir -p "$folder"
cp "$program" "$folder/mitsuketarou.exe"
cp "$about" "$folder/about.html"
cp -p "$sample" "$folder/BankData.csv"
cp "$(dirname "$sample")/BankHistory.csv" "$folder/BankHistory.csv"

start_xvfb "$work"
fake_opener "$work/fakebin" "$work/opened"
export PATH="$work/fakebin:$PATH"
wine_prefix "$work/prefix"
on_exit 'stop_process "$app_pid"'

caption='ミツケタロウ Ver2.3'
# The shipped sample is stamped 09:00 Japan time, so the program runs as a user in Japan would.
TZ=Asia/Tokyo wine "$folder/mitsuketarou.exe" >"$work/app.log" 2>&1 &
app_pid=$!
start_probe "$probe_program" "$work/probe.log"
probe wait "$caption" 30 >/dev/null || fail "the window did not appear: $(cat "$work/app.log")"
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/app.log")"; }

# The window as the probe reads it: one line per control (class, text, place, flags).
window_dump() { probe dump "$caption" || fail "the window is gone: $(cat "$work/app.log")"; }
# The line of the control at a place of the client area ("10,32"), or of the window itself.
control_at() { window_dump | awk -F'\t' -v at="$1" 'index($3, at ",") == 1'; }
# Which control has the focus, by its place ("10,32"), or nothing.
focus_at() { window_dump | awk -F'\t' '$4 ~ /f/ { split($3, p, ","); print p[1] "," p[2] }'; }
text_at() { control_at "$1" | cut -f2; }
# The count label grows to the left when its text needs more room, so it is found by its text.
count_text() { window_dump | awk -F'\t' '$1 == "Static" && $2 ~ / 件$/ { print $2 }'; }
grid_rows() { window_dump | awk -F'\t' '$1 == "SysListView32" { sub(/^rows=/, "", $5); split($5, r, " "); print r[1] }'; }
wait_focus() { wait_for -t 10 test "$(focus_at)" = "$1"; }

# The window and its captions, as the window system and a screen reader see them.
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^$caption\$" | head -n 1) ||
    fail "X has no window named $caption"
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/ *Geometry: //p')
[ "$geometry" = "331x404" ] || fail "window is $geometry, not 331x404"
header=$(window_dump | sed -n 1p)
[ "$(cut -f2,3 <<<"$header")" = "$caption"$'\t'331x404 ] || fail "the window reads as: $header"
# The credit line is as tall as its font's line (13 pixels), so it stands a pixel higher than its
# design place, whole inside the window.
want_controls=$(cat <<'EOF'
Static	検索条件入力	10,16
Static	銀行C	14,56
Static	銀行名	86,56
Static	支店C	160,56
Static	支店名	224,56
Static	(C) ミツケタロウ開発チーム	88,391
Button	検索開始	142,2,62,28
Button	条件消去	204,2,62,28
Button	閉じる(&C)	266,2,62,28
Edit		10,32,41,20
Edit		50,32,106,20
Edit		155,32,42,20
Edit		196,32,105,20
SysListView32		9,72,311,317
EOF
)
controls=$(window_dump | tail -n +2)
while IFS= read -r want; do
    grep -qF "$want" <<<"$controls" || fail "no control \"$want\" in:
$controls"
done <<<"$want_controls"
# The result labels stay hidden until the first search.
[[ "$(control_at 92,6 | cut -f4)" != *v* ]] || fail "検索結果 is shown before a search"
count_flags=$(window_dump | awk -F'\t' '$1 == "Static" && $2 ~ / 件$/ { print $4 }')
[[ "$count_flags" != *v* ]] || fail "the count is shown before a search"
wait_focus 10,32 || fail "the focus is not in the bank-code box at the start: $(focus_at)"
xdotool mousemove --window "$wid" 160 250
xdotool windowfocus --sync "$wid"
import -window root "$work/root.png"
convert "$work/root.png" -crop "331x404+$(cut -f4 <<<"$header" | tr , +)" +repage "$shots/win32-start.png"

# A search by bank code, walking to the search button with Enter.
xdotool type --delay 40 '0005'
wait_for test "$(text_at 10,32)" = 0005 || fail "the bank-code box holds \"$(text_at 10,32)\""
for next in 50,32 155,32 196,32 142,2; do
    xdotool key Return
    wait_focus "$next" || fail "Enter went to $(focus_at), not $next"
done
xdotool key Return  # on the search button: searches
want=$("${reference[@]}" --data "$folder/BankData.csv" --bank-code 0005 | wc -l)
wait_for -t 20 test "$(count_text)" = "$want 件" || fail "the count is \"$(count_text)\", not $want 件"
[ "$(grid_rows)" = "$want" ] || fail "the grid has $(grid_rows) rows, not $want"
wait_focus 204,2 || fail "the focus is on $(focus_at) after the search, not the clear button"
alive

# Ctrl+C on the grid copies the selected rows as the reference prints them, with their written
# names.
xdotool mousemove --window "$wid" 100 82 click 1
xdotool keydown shift mousemove --window "$wid" 100 102 click 1 keyup shift
xdotool key ctrl+c
want_rows=$("${reference[@]}" --data "$folder/BankData.csv" --written --bank-code 0005 | sed -n 1,2p)
wait_for test "$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r')" = "$want_rows" ||
    fail "the clipboard holds \"$(xclip -o -selection clipboard 2>/dev/null)\", not the first two rows"
import -window root "$work/root.png"
convert "$work/root.png" -crop "331x404+$(cut -f4 <<<"$header" | tr , +)" +repage "$shots/win32-search.png"

# Enter on the clear button clears; the focus goes back to the bank-code box.
xdotool mousemove --window "$wid" 235 16 click 1
wait_focus 10,32 || fail "the clear button left the focus on $(focus_at)"
[ "$(text_at 10,32)" = "" ] || fail "the bank-code box still holds \"$(text_at 10,32)\""
[ "$(grid_rows)" = 1 ] || fail "the grid has $(grid_rows) rows after clearing"

# A branch name typed in romaji, resolved as it is typed.
xdotool key Return Return Return
wait_focus 196,32 || fail "Enter did not reach the branch-name box"
xdotool type --delay 40 'shinjuku'
wait_for test "$(text_at 196,32)" = 'ｼﾝｼﾞｭｸ' || fail "the branch-name box holds \"$(text_at 196,32)\""
xdotool key Return Return
want=$("${reference[@]}" --data "$folder/BankData.csv" --branch-name shinjuku | wc -l)
wait_for -t 20 test "$(count_text)" = "$want 件" || fail "the romaji search counts \"$(count_text)\", not $want 件"
alive

# Ten searches; the window's count must be the reference tool's. Conditions go in through the
# clipboard (kana a keyboard map may not have) or typed (romaji); each search starts cleared.
search_case() {
    local how=$1 at=$2 text=$3 option=$4
    xdotool mousemove --window "$wid" 235 16 click 1
    wait_focus 10,32 || fail "clearing left the focus on $(focus_at)"
    if [ -n "$at" ]; then
        local x=${at%,*} y=${at#*,}
        xdotool mousemove --window "$wid" $((x + 5)) $((y + 10)) click 1
        wait_focus "$at" || fail "a click did not put the focus on $at"
        case $how in
            type) xdotool type --delay 30 "$text" ;;
            paste)
                printf '%s' "$text" | xclip -selection clipboard
                xdotool key ctrl+v
                ;;
        esac
    fi
    xdotool mousemove --window "$wid" 173 16 click 1
    local want
    if [ -n "$option" ]; then
        want=$("${reference[@]}" --data "$folder/BankData.csv" "$option" "$text" | wc -l)
    else
        want=$("${reference[@]}" --data "$folder/BankData.csv" | wc -l)
    fi
    wait_for -t 20 test "$(count_text)" = "$want 件" ||
        fail "$option $text counts \"$(count_text)\" in the window, $want in the reference"
    echo "  $how ${option:-(every row)} $text: $want"
}
echo "ten searches, the window against the reference:"
search_case type 10,32 0005 --bank-code
search_case type 10,32 0001 --bank-code
search_case type 155,32 001 --branch-code
search_case paste 50,32 'ﾐｽﾞﾎ' --bank-name
search_case paste 196,32 'ｼﾝｼﾞﾕｸ' --branch-name
search_case paste 196,32 'ﾎﾝﾃﾝ' --branch-name
search_case type 50,32 mitsubishi --bank-name
search_case type 196,32 toukyou --branch-name
search_case type 196,32 shibuya --branch-name
search_case none '' '' ''
[ "$(grid_rows)" = "$(count_text | cut -d' ' -f1)" ] || fail "every row: the grid and the count differ"
alive

# A ゆうちょ 記号番号 pasted into the bank-code box becomes bank 9900 and its branch, with the
# account type and number in the read-only note under the rows; a gone code's note says where it
# went.
note_case() {
    local text=$1 bank=$2 branch=$3 note=$4
    xdotool mousemove --window "$wid" 235 16 click 1
    wait_focus 10,32 || fail "clearing left the focus on $(focus_at)"
    printf '%s' "$text" | xclip -selection clipboard
    xdotool key ctrl+v
    xdotool mousemove --window "$wid" 173 16 click 1
    wait_for -t 20 test "$(text_at 10,366)" = "$note" ||
        fail "$text: the note reads \"$(text_at 10,366)\", not \"$note\""
    [[ "$(control_at 10,366 | cut -f4)" == *v* ]] || fail "$text: the note is hidden"
    [ "$(text_at 10,32)" = "$bank" ] || fail "$text: the bank-code box holds \"$(text_at 10,32)\""
    [ "$(text_at 155,32)" = "$branch" ] || fail "$text: the branch-code box holds \"$(text_at 155,32)\""
    echo "  $text: $note"
}
note_case 10170-12345671 9900 018 'ゆうちょ 記号 10170 番号 12345671 → 店番 018　普通　1234567'
note_case 0141 0141 '' '2020-04 までの北越銀行。第四北越銀行 0140 へ'
# Cleared again for what follows; the note goes with the conditions.
xdotool mousemove --window "$wid" 235 16 click 1
wait_focus 10,32 || fail "clearing left the focus on $(focus_at)"
[[ "$(control_at 10,366 | cut -f4)" != *v* ]] || fail "the note is still shown after clearing"
alive

# The credit line opens the about page beside the program, in the folder named in Japanese: the
# shell hands it to Wine's browser, which gives the desktop's opener its file address.
xdotool mousemove --window "$wid" 120 398 click 1
wait_for test -s "$work/opened" || fail "the credit line opened nothing"
opened=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.stdin.read().strip()))' \
    <"$work/opened")
[ "$opened" = "file://$folder/about.html" ] ||
    fail "the credit line opened \"$opened\", not the about page beside the program"
alive

# A line whose bank code is no integer: the error box, captioned with the application title.
printf '%s\r\n' '0001,ﾐｽﾞﾎ,001,ﾄｳｷﾖｳｴｲｷﾞﾖｳﾌﾞ' '1a,ﾐｽﾞﾎ,002,ﾎﾝﾃﾝ' |
    iconv -f UTF-8 -t CP932 >"$folder/BankData.csv"
xdotool mousemove --window "$wid" 173 16 click 1
probe wait 'ミツケタロウ' 10 >/dev/null || fail "no error box for a bad line"
box=$(probe dump 'ミツケタロウ')
grep -qF "'1a' は整数ではありません." <<<"$box" || fail "the error box reads: $box"
box_id=$(timeout 10 xdotool search --sync --onlyvisible --name '^ミツケタロウ$' | head -n 1)
import -window "$box_id" "$shots/win32-error-box.png"
[ "$(count_text)" = "1 件" ] || fail "the row before the bad line is not counted: $(count_text)"
xdotool windowfocus --sync "$box_id"
xdotool key Return
probe gone 'ミツケタロウ' 10 >/dev/null || fail "Enter did not close the error box"
wait_focus 204,2 || fail "after the error box the focus is on $(focus_at), not the clear button"

# Another program holding the file open for writing: the search fails with a sharing violation.
cp -p "$sample" "$folder/BankData.csv"
probe hold "Z:$folder/BankData.csv" >/dev/null || fail "could not open BankData.csv for writing"
xdotool mousemove --window "$wid" 173 16 click 1
probe wait 'ミツケタロウ' 10 >/dev/null || fail "no error box while another program writes the file"
box=$(probe dump 'ミツケタロウ')
grep -qF 'I/O エラー (32)' <<<"$box" || fail "the error box reads: $box"
grep -qF 'I/O エラー (32).' <<<"$box" && fail "the message ending in \")\" got a full stop: $box"
box_id=$(timeout 10 xdotool search --sync --onlyvisible --name '^ミツケタロウ$' | head -n 1)
xdotool windowfocus --sync "$box_id"
xdotool key Return
probe gone 'ミツケタロウ' 10 >/dev/null || fail "Enter did not close the error box"
probe release "Z:$folder/BankData.csv" >/dev/null || fail "could not close the writer's handle"
[ "$(count_text)" = "0 件" ] || fail "the count after the refused read is $(count_text)"

# The shipped sample in place, with its stamp: C on the clear button closes the window and
# brings the closing notice.
xdotool windowfocus --sync "$wid"
xdotool key c
probe wait '情報' 10 >/dev/null || fail "no closing notice with the sample in place"
notice=$(probe dump '情報')
# Centred on the screen (1024 x 768) within two pixels, title bar and all.
awk -F'\t' 'NR == 1 { split($5, f, ","); cx = f[1] + f[3] / 2 - 512; cy = f[2] + f[4] / 2 - 384;
    exit !(cx * cx <= 4 && cy * cy <= 4) }' <<<"$notice" ||
    fail "the closing notice is not centred: $(sed -n 1p <<<"$notice")"
grep -qF 'このデータは実際には使用できませんのでご注意ください。' <<<"$notice" ||
    fail "the closing notice reads: $notice"
notice_id=$(timeout 10 xdotool search --sync --onlyvisible --name '^情報$' | head -n 1)
import -window "$notice_id" "$shots/win32-closing-notice.png"
xdotool windowfocus --sync "$notice_id"
xdotool key Return
wait_for -t 10 ended "$app_pid" || fail "the program did not end after the closing notice"
wait "$app_pid" || fail "the program ended with status $?: $(tail -n 40 "$work/app.log")"
app_pid=
echo "Windows window end-to-end: passed"
