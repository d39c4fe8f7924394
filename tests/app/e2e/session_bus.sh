#!/usr/bin/env bash
# The run beside a session bus that cannot hold it, on a virtual X server managed by
# openbox: the program's own start-up and shutdown (app_probe, over a scripted engine that
# says each step of the teardown), with Qt's link to assistive technology switched on, as
# a screen reader would have it.
#
# Usage: session_bus.sh CASE APP_PROBE
#   silent   the bus accepts a connection and never answers (a frozen bus daemon): the
#            window comes up within a second or so all the same, and SIGTERM ends the run
#            with the whole teardown and exit code 0
#   none     no bus is named and none is in the runtime folder: the run starts no bus of
#            its own (dbus-launch), and leaves none behind
# Exits 77 (skipped) when the X tools it needs are not installed.
set -euo pipefail
case=$1
app_probe=$2
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/probe_teardown.sh"
start_screen
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset AT_SPI_BUS_ADDRESS

silent_pid=
extra_cleanup='stop $silent_pid'
case $case in
silent)
    # Takes connections into its backlog and never reads them.
    /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
print("listening", flush=True)
time.sleep(3600)' "$work/silent-bus" >"$work/silent.log" 2>&1 &
    silent_pid=$!
    for _ in $(seq 100); do [ -S "$work/silent-bus" ] && break; sleep 0.05; done
    [ -S "$work/silent-bus" ] || fail "the silent bus did not start"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/silent-bus
    step "a session bus that never answers at $DBUS_SESSION_BUS_ADDRESS" ;;
none)
    unset DBUS_SESSION_BUS_ADDRESS
    step "no session bus: none named, none in $XDG_RUNTIME_DIR" ;;
*) fail "unknown case $case" ;;
esac

# The processes of a bus started for this display: dbus-launch copies the environment
# it was started with, and the bus it starts takes it over.
buses_of_this_display() {
    local pid
    for pid in $(pgrep -x 'dbus-launch|dbus-daemon' || true); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY"; then
            echo "$pid"
        fi
    done
}
on_exit_buses() {
    local pid
    for pid in $(buses_of_this_display); do kill "$pid" 2>/dev/null || true; done
    stop $silent_pid
}
extra_cleanup=on_exit_buses

started=$(now_ms)
QT_QPA_PLATFORM=xcb "$app_probe" stay >"$work/steps" 2>"$work/app.log" &
app_pid=$!
until grep -q '^window ' "$work/steps"; do
    alive || fail "the probe ended before its window was up: $(cat "$work/steps")"
    [ $(($(now_ms) - started)) -lt 20000 ] || fail "the probe's window did not come up"
    sleep 0.05
done
shown_after=$(($(now_ms) - started))
step "the window is up after $shown_after ms"
# Generous against a loaded machine; the wait for a bus that never answers is a few
# hundred milliseconds, and without the bound the window never comes (the figure itself
# is the window benchmark's).
[ "$shown_after" -lt 5000 ] || fail "the window took $shown_after ms to come up"
sleep 1.6

step "SIGTERM ends the run"
kill -TERM "$app_pid"
wait_for_exit 15 "SIGTERM"
[ "$exit_status" -eq 0 ] || fail "the run exited with $exit_status"
expect_probe_teardown "$work/steps" "$work/app.log"

step "no bus was started for the run, and none is left"
left=$(buses_of_this_display)
[ -z "$left" ] || fail "bus processes left behind: $(ps -o pid=,args= -p ${left//$'\n'/,})"
echo "session_bus $case passed"
