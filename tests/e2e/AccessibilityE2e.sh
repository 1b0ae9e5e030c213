#!/usr/bin/env bash
# Reads the real window the way a screen reader does: a private D-Bus session with its own
# accessibility bus, the program on a virtual X server with accessibility on, and a checker that
# talks AT-SPI to it while it types into the window. Everything started here is stopped again.
# Usage: AccessibilityE2e.sh PROGRAM SEARCH_TOOL DATA_FILE CHECKER SCRATCH_DIR ABOUT_PAGE
# (ABOUT_PAGE: where the credit line's page lies from the program's folder in the build tree)
set -euo pipefail

program=$1
tool=$2
data=$3
checker=$4
scratch=$5
about_from_program=$6
source "$(dirname "${BASH_SOURCE[0]}")/Common.sh"
mkdir -p "$scratch"
# Programs run from a folder in the build tree; the bus sockets go to a short private folder.
scratch_dir work "$scratch" a11y
scratch_dir runtime /tmp mitsuketarou-a11y
chmod 700 "$runtime"
pids=()  # everything started here, in the order it was started

# The processes a process started, and theirs, deepest first.
descendants() {
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        descendants "$child"
        echo "$child"
    done
}
# Whether a process still runs (a zombie has ended).
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}
# Whether every process of all has ended; those left go to left.
all_ended() {
    left=()
    for pid in "${all[@]}"; do running "$pid" && left+=("$pid"); done
    [ ${#left[@]} -eq 0 ]
}
# Stops everything started here, newest first, each process after the ones it started; fails
# when something goes on running.
stop_all() {
    local all=() pid i left
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        mapfile -t -O "${#all[@]}" all < <(descendants "${pids[i]}")
        all+=("${pids[i]}")
    done
    pids=()
    for pid in "${all[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait_for -t 5 all_ended && return 0
    echo "still running: $(ps -o pid=,args= -p "${left[*]// /,}")" >&2
    return 1
}
on_exit 'stop_all || true'

# The program reads BankData.csv beside itself, so it runs from a folder of its own, laid out as
# the build tree is, with the about page where the build keeps it. A fresh copy of the data
# carries a new time, so closing the window brings no notice.
place_program "$work/app" "$program" "$data"
# The history of gone codes goes with the directory, for the note a gone code brings.
cp "$(dirname "$data")/BankHistory.csv" "$work/app/"
page="$work/app/$about_from_program"
mkdir -p "$(dirname "$page")"
cp "$(dirname "$program")/$about_from_program" "$page"
page=$(readlink -f "$page")
fake_opener "$work/bin" "$work/opened"

start_xvfb "$work"
# Stopped with the rest, in order, by stop_all.
pids+=("$xvfb_pid")
xvfb_pid=
unset AT_SPI_BUS_ADDRESS

# A session bus of our own that starts no services: every process on it is started here.
cat >"$work/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$runtime</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/session.conf" --nofork --print-address=3 \
    3>"$work/session.address" 2>"$work/session.log" &
pids+=($!)
wait_for test -s "$work/session.address" || true
[ -s "$work/session.address" ] || fail "the session bus did not start: $(cat "$work/session.log")"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session.address")
export XDG_RUNTIME_DIR=$runtime

# The accessibility bus and its registry, as a desktop session starts them. Qt 6.4 joins the bus
# only when it finds it through the session bus: handed the address up front (AT_SPI_BUS_ADDRESS,
# or the launcher's property on the X root window) it connects but never registers.
env -u DISPLAY /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 2>"$work/launcher.log" &
pids+=($!)
a11y=
bus_address() {
    a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ') && [ -n "$a11y" ]
}
wait_for bus_address || true
[ -n "$a11y" ] || fail "the accessibility bus did not start: $(cat "$work/launcher.log")"
export AT_SPI_BUS_ADDRESS=$a11y
/usr/libexec/at-spi2-registryd >"$work/registry.log" 2>&1 &
pids+=($!)
registry=
registry_owned() {
    registry=$(dbus-send --bus="$a11y" --print-reply=literal --dest=org.freedesktop.DBus \
        / org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry 2>/dev/null |
        tr -d ' ') && [ "$registry" = "booleantrue" ]
}
wait_for registry_owned || true
[ "$registry" = "booleantrue" ] || fail "the registry did not start: $(cat "$work/registry.log")"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
AT_SPI_BUS_ADDRESS= PATH="$work/bin:$PATH" "$work/app/mitsuketarou" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

status=0
/usr/bin/python3 "$checker" --pid "$app_pid" --tool "$tool" --data "$work/app/BankData.csv" \
    --opened "$work/opened" --page "file://$page" || status=$?
if [ "$status" -ne 0 ]; then
    echo "--- program output:" >&2
    tail -n 60 "$work/app.log" >&2
    exit "$status"
fi

# The checker closed the window: the program must end by itself, and cleanly.
wait_for ended "$app_pid" || true
kill -0 "$app_pid" 2>/dev/null && fail "the window was closed but the program goes on"
wait "$app_pid" || fail "the program ended with status $?: $(tail -n 60 "$work/app.log")"
unset 'pids[-1]'
stop_all || fail "the buses, the registry or the X server did not stop"
echo "accessibility end-to-end: passed"
