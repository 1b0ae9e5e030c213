# What the end-to-end scripts share: sourced by them (after `set -euo pipefail`), never run.
#   fail MESSAGE            stops the script with FAIL: MESSAGE
#   on_exit COMMAND         runs COMMAND when the script ends, newest first (the traps compose)
#   scratch_dir VAR [PARENT [PREFIX]]  a fresh folder in VAR (under PARENT, else the temporary
#                           folder), removed at the end
#   wait_for [-t S] CHECK…  runs CHECK every 0.1 s until it succeeds, for at most S (10) seconds
#   start_xvfb LOG_DIR      a virtual X server of its own, stopped at the end; sets DISPLAY and
#                           leaves out the settings that would send Qt elsewhere
#   main_window [S]         waits up to S (20) seconds for the program's window; prints its id
#   fake_opener BIN FILE    an xdg-open in BIN that writes what it is asked to open into FILE
#   place_program DIR PROGRAM [DATA]  the program in DIR, with DATA beside it as BankData.csv

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

exit_commands=()
run_exit_commands() {
    local i
    for ((i = ${#exit_commands[@]} - 1; i >= 0; i--)); do
        eval "${exit_commands[i]}" || true
    done
}
trap run_exit_commands EXIT
# The command is evaluated at the end, so it sees the variables as they are then.
on_exit() { exit_commands+=("$*"); }

scratch_dir() {
    # Named so that they hide none of the caller's variables.
    local scratch_var_=$1 scratch_dir_
    scratch_dir_=$(mktemp -d -p "${2:-${TMPDIR:-/tmp}}" "${3:-mitsuketarou-$1}.XXXXXX")
    scratch_dir_=$(readlink -f "$scratch_dir_")
    on_exit "rm -rf $(printf '%q' "$scratch_dir_")"
    printf -v "$scratch_var_" '%s' "$scratch_dir_"
}

# Nanoseconds since the epoch, for deadlines.
now_ns() { date +%s%N; }
wait_for() {
    local seconds=10
    if [ "$1" = -t ]; then
        seconds=$2
        shift 2
    fi
    local deadline=$(($(now_ns) + seconds * 1000000000))
    while true; do
        "$@" && return 0
        [ "$(now_ns)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Kills a process given by its id when there is one (an empty id is one already waited for).
stop_process() { [ -z "$1" ] || kill "$1" 2>/dev/null || true; }

xvfb_pid=
start_xvfb() {
    local dir=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    on_exit 'stop_process "$xvfb_pid"'
    wait_for test -s "$dir/display" || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
    export DISPLAY=":$(cat "$dir/display")"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

# Waits for the program's main window and prints its id.
main_window() {
    timeout "${1:-20}" xdotool search --sync --onlyvisible --name 'ミツケタロウ Ver2.3' | head -n 1
}

# The desktop's opener, as Qt finds it on the PATH, stands in for the browser: it notes what it
# was asked to open, in one step, so a reader never sees half of it.
fake_opener() {
    local bin=$1 file=$2
    mkdir -p "$bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s.new" && mv "%s.new" "%s"\n' \
        "$file" "$file" "$file" >"$bin/xdg-open"
    chmod +x "$bin/xdg-open"
}

# The program reads BankData.csv beside itself, so it runs from a folder of its own.
place_program() {
    local dir=$1 program=$2 data=${3:-}
    mkdir -p "$dir"
    cp "$program" "$dir/mitsuketarou"
    [ -z "$data" ] || cp "$data" "$dir/BankData.csv"
}

# Whether a process has ended (or was never there).
ended() { ! kill -0 "$1" 2>/dev/null; }
