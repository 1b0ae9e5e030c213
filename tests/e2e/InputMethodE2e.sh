#!/usr/bin/env bash
# Drives the real program in a real X server with a real input method left on: fcitx5 with Mozc,
# as an unprivileged user in a D-Bus session of its own (Mozc refuses to run as root). With the
# engine on, digits typed into the code boxes stay ASCII; romaji typed into the bank-name box is
# composed by Mozc and its commit becomes half-width kana; a conversion to kanji in the
# branch-name box goes in as written. Each search gives the rows the command-line search gives.
# Usage: InputMethodE2e.sh PROGRAM SEARCH_TOOL DATA_FILE SCREENSHOT_DIR
set -euo pipefail

here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
source "$here/Common.sh"

if [ "${1:-}" = --inside ]; then
    # In the user's own session: the engine, the program, the keys.
    work=$2
    shots=$3
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/home/run
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
    fcitx_pid=
    app_pid=
    # The engine's server leaves the session to live on its own: whatever still runs with this
    # session's home at the end is ended, by its id.
    session_processes() {
        local dir
        for dir in /proc/[0-9]*; do
            case ${dir#/proc/} in "$$" | "$PPID") continue ;; esac
            [ -O "$dir" ] || continue
            tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qxF "HOME=$HOME" && echo "${dir#/proc/}"
        done
    }
    on_exit 'for pid in $(session_processes); do stop_process "$pid"; done'
    on_exit 'stop_process "$app_pid"; stop_process "$fcitx_pid"'
    fcitx5 --disable=wayland,kimpanel,notificationitem >"$work/fcitx5.log" 2>&1 &
    fcitx_pid=$!
    fcitx_up() {
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 2>/dev/null | grep -q true
    }
    wait_for -t 20 fcitx_up || fail "fcitx5 did not start: $(cat "$work/fcitx5.log")"

    "$work/app/mitsuketarou" >"$work/app.log" 2>&1 &
    app_pid=$!
    wid=$(main_window) || fail "the window did not appear: $(cat "$work/app.log")"
    xdotool windowfocus --sync "$wid"
    engine_on() { fcitx5-remote -o && [ "$(fcitx5-remote)" = 2 ]; }
    wait_for -t 20 engine_on || fail "the input method did not turn on: $(cat "$work/fcitx5.log")"

    tool() { "$work/app/mitsuketarou-search" --data "$work/app/BankData.csv" "$@"; }
    clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null; }
    # The focused box's text, read through the clipboard.
    box_text() {
        # xclip stays to serve what it set: with its output elsewhere, $(…) does not wait for it.
        printf 'untouched' | xclip -selection clipboard >/dev/null 2>&1
        xdotool key ctrl+a ctrl+c
        wait_for -t 5 eval '[ "$(clipboard)" != untouched ]' || true
        clipboard
    }
    # Every row of the grid, copied as TAB-separated lines: the four columns the tool prints.
    grid_rows() {
        xdotool mousemove --window "$wid" 100 82 click 1
        printf 'untouched' | xclip -selection clipboard >/dev/null 2>&1
        xdotool key ctrl+a ctrl+c
        wait_for -t 5 eval '[ "$(clipboard)" != untouched ]' || true
        clipboard | cut -f 1-4
    }
    search_button() { xdotool mousemove --window "$wid" 173 16 click 1; }
    # What the engine draws comes in its own time: the window's pixels (a checksum), and a wait,
    # with a deadline, until they differ from a checksum taken before and hold still.
    window_pixels() { import -window "$wid" -depth 8 rgb:- 2>/dev/null | md5sum; }
    settle_after() {
        local before=$1 last=
        settled() {
            local now
            now=$(window_pixels)
            [ "$now" != "$before" ] && [ "$now" = "$last" ] && return 0
            last=$now
            return 1
        }
        wait_for -t 10 settled || true
    }
    # The focused box's text once it is what the test expects (a pattern), or as it is at the
    # deadline.
    box_text_when() {
        local pattern=$1 text=
        box_matches() {
            text=$(box_text)
            # shellcheck disable=SC2053  # a pattern on purpose
            [[ $text == $pattern ]]
        }
        wait_for -t 10 box_matches || true
        printf '%s' "$text"
    }

    # The bank-code box has the focus; the engine is on, and its digits stay ASCII.
    xdotool type --delay 60 0005
    code=$(box_text)
    import -window "$wid" "$shots/ime-code.png"
    [ "$code" = 0005 ] ||
        fail "with the engine on, 0005 typed in the bank-code box copies as '$code' (ime-code.png)"
    [ "$(fcitx5-remote)" = 2 ] || fail "the engine went off in the bank-code box"

    # The bank-name box: Mozc composes みつびし, Enter commits it, the box holds ﾐﾂﾋﾞｼ.
    xdotool key Tab
    before=$(window_pixels)
    xdotool type --delay 60 mitsubishi
    settle_after "$before"
    import -window "$wid" "$shots/ime-composing.png"
    xdotool key Return
    name=$(box_text_when ﾐﾂﾋﾞｼ)
    [ "$name" = ﾐﾂﾋﾞｼ ] || fail "Mozc's commit of みつびし became '$name', not ﾐﾂﾋﾞｼ"

    # The branch-code box: digits again, with the engine still on.
    xdotool key Tab
    xdotool type --delay 60 001
    branch=$(box_text)
    import -window "$wid" "$shots/ime-boxes.png"
    [ "$branch" = 001 ] ||
        fail "with the engine on, 001 typed in the branch-code box copies as '$branch' (ime-boxes.png)"

    search_button
    expected=$(tool --bank-code 0005 --bank-name ﾐﾂﾋﾞｼ --branch-code 001)
    [ -n "$expected" ] || fail "the command-line search finds no 0005 001 row"
    rows=$(grid_rows)
    import -window "$wid" "$shots/ime-search.png"
    [ "$rows" = "$expected" ] || fail "the window found '$rows', the tool '$expected'"

    # Clear, then a kanji conversion in the branch-name box goes in as written.
    xdotool mousemove --window "$wid" 235 16 click 1
    xdotool mousemove --window "$wid" 250 42 click 1
    before=$(window_pixels)
    xdotool type --delay 60 kasumigaseki
    settle_after "$before"
    before=$(window_pixels)
    xdotool key space
    settle_after "$before"
    import -window "$wid" "$shots/ime-converting.png"
    xdotool key Return
    written=$(box_text_when '*霞*')
    case $written in
        *霞*) ;;
        *) fail "Mozc's conversion of かすみがせき went in as '$written'" ;;
    esac
    search_button
    expected=$(tool --branch-name "$written")
    [ -n "$expected" ] || fail "the command-line search finds nothing for $written"
    rows=$(grid_rows)
    import -window "$wid" "$shots/ime-written.png"
    [ "$rows" = "$expected" ] || fail "the window found '$rows' for $written, the tool '$expected'"
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(cat "$work/app.log")"
    exit 0
fi

program=$1
tool=$2
data=$3
shots=$4
mkdir -p "$shots"
scratch_dir work "${TMPDIR:-/tmp}" mitsuketarou-ime
place_program "$work/app" "$program" "$data"
cp "$tool" "$work/app/mitsuketarou-search"
mkdir -p "$work/home/.config/fcitx5" "$work/shots"
# Mozc is the engine of the one group, with the US layout under it.
cat >"$work/home/.config/fcitx5/profile" <<'EOF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
EOF
cp "$here/Common.sh" "$here/InputMethodE2e.sh" "$work/"
start_xvfb "$work"
unset QT_IM_MODULE XMODIFIERS GTK_IM_MODULE

inside=(dbus-run-session -- bash "$work/InputMethodE2e.sh" --inside "$work" "$work/shots")
if [ "$(id -u)" -eq 0 ]; then
    # Mozc refuses to run as root: the session runs as nobody, in folders it owns.
    group=$(id -gn nobody)
    chmod 755 "$work"
    chown -R "nobody:$group" "$work/app" "$work/home" "$work/shots"
    chown "nobody:$group" "$work"
    inside=(setpriv --reuid=nobody --regid="$group" --clear-groups "${inside[@]}")
fi
status=0
"${inside[@]}" >"$work/inside.log" 2>&1 || status=$?
cp "$work/shots/"*.png "$shots/" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    grep -v '^dbus-daemon' "$work/inside.log" >&2 || true
    exit "$status"
fi
echo "input method end-to-end: passed"
