#!/usr/bin/env bash
# The run's end when the display goes away from under the window, on a virtual X server
# managed by openbox: the program's own start-up and shutdown (app_probe, over a scripted
# engine that says each step of the teardown) on Qt's X11 platform.
#
# Usage: display_end.sh CASE APP_PROBE
#   destroyed    another client destroys the window (xdotool windowclose): the run ends
#                as closing the window does, with the whole teardown and exit code 0
#   killed       the X server drops the program's connection (xkill): the run ends as at
#                a logout, with the whole teardown and exit code 0
#   server_gone  the X server itself ends: likewise
# Exits 77 (skipped) when the X tools it needs are not installed.
set -euo pipefail
case=$1
app_probe=$2
command -v xkill >/dev/null || { echo "SKIP: xkill is not installed (scripts/bootstrap.sh installs it)"; exit 77; }
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/probe_teardown.sh"
start_screen

QT_QPA_PLATFORM=xcb "$app_probe" stay >"$work/steps" 2>"$work/app.log" &
app_pid=$!
deadline=$((SECONDS + 20))
until grep -q '^window ' "$work/steps"; do
    alive || fail "the probe ended before its window was up: $(cat "$work/steps")"
    [ $SECONDS -lt $deadline ] || fail "the probe's window did not come up"
    sleep 0.1
done
window=$(awk '$1 == "window" {print $2}' "$work/steps")
# A tick first, so that the tables have been counted before the end.
sleep 1.6

case $case in
destroyed)
    step "another client destroys the window"
    xdotool windowclose "$window" ;;
killed)
    step "the X server drops the program's connection"
    xkill -id "$window" >/dev/null ;;
server_gone)
    step "the X server ends"
    stop $xvfb_pid
    xvfb_pid= ;;
*) fail "unknown case $case" ;;
esac

wait_for_exit 15 "the display went away"

step "the teardown, last created first, before the exit"
expect_probe_teardown "$work/steps" "$work/app.log"
[ "$exit_status" -eq 0 ] || fail "the run exited with $exit_status"
echo "display_end $case passed"
