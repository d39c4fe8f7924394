#!/usr/bin/env bash
# VornChart end to end: the real program on a virtual X server (with openbox as its
# window manager when installed), watching a private demo database that the demo
# writer fills, looked at from outside the way a user looks at it.
#
# Usage: e2e.sh CASE VORNCHART WRITER PROBE
#   counts         the window comes up with its title, shows the tables' counts within
#                  two ticks of each write, survives a writer appending at full speed,
#                  shows no error box, and closes with exit code 0
#   missing_table  one table file is missing: an error box "Vorn2002" is shown, and
#                  after it is dismissed the monitor goes on ticking (and reporting)
#   accessible     a screen reader's view through AT-SPI, on a private session bus:
#                  the gauges read as progress bars named after the legend, with the
#                  tables' counts as values, and the count labels follow a write
#   signal         SIGTERM to the running monitor ends it with exit code 0, without a
#                  box or a failure reported
#   destroyed      another client destroys the window (xdotool windowclose): the
#                  monitor ends as closing it does, with exit code 0
#   display_lost   the X server ends under the running monitor: it ends too, as at a
#                  logout, with exit code 0
# Exits 77 (skipped) when the X tools it needs are not installed.
set -euo pipefail
case=$1
app=$2
writer=$3
probe=$4

if [ "$case" = accessible ]; then
    # Debian's own Python has the AT-SPI bindings; another python3 may come first on PATH.
    if ! command -v dbus-run-session >/dev/null || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
        echo "SKIP: dbus-run-session or python3-pyatspi is not installed (scripts/bootstrap.sh installs them)"
        exit 77
    fi
    # The accessibility bus and its registry start on demand on a bus of the test's own,
    # and end with it, whatever desktop session the caller has. Both buses listen in a
    # folder of the test's own, removed at the end, so that a bus daemon that ends
    # without removing its socket leaves nothing behind in /tmp.
    if [ -z "${VORN_E2E_PRIVATE_BUS:-}" ]; then
        bus_dir=$(mktemp -d /tmp/vorn-e2e-bus.XXXXXX)
        sed "s|<listen>.*</listen>|<listen>unix:dir=$bus_dir</listen>|" /usr/share/dbus-1/session.conf \
            >"$bus_dir/session.conf"
        status=0
        VORN_E2E_PRIVATE_BUS=1 XDG_RUNTIME_DIR=$bus_dir dbus-run-session --config-file="$bus_dir/session.conf" \
            -- bash "$0" "$@" || status=$?
        rm -rf "$bus_dir"
        exit $status
    fi
    # Qt otherwise waits for a screen reader to switch accessibility on.
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi

source "$(dirname "$0")/e2e_lib.sh"
writer_pid=
stop_writer() { stop $writer_pid; }
extra_cleanup=stop_writer
start_screen

# The demo database and an engine configuration of its own.
demo_database "$work" "$writer"
db=$work/db
if [ "$case" = missing_table ]; then
    rm "$db/TakipData2.DB"
fi
if [ "$case" = accessible ]; then
    for t in 1 2 3; do "$writer" append "$db" $t $((t * t + 2)) >/dev/null; done
fi

DBENGINE_CONFIG=$work/engine.ini QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!

if [ "$case" = accessible ]; then
    win=$(main_window) || fail "no window titled '$title' appeared"
    # The counts as the tables' headers hold them, one per line.
    counts() { "$writer" count "$db" | awk '{print $2}'; }
    read_through_atspi() {
        /usr/bin/python3 "$(dirname "$0")/atspi_counts.py" 4.5 $(counts) || fail "AT-SPI does not read $1"
    }

    step "a screen reader reads the tables' counts: $(counts | paste -sd ' ')"
    read_through_atspi "the tables' counts"

    step "a write is read within two ticks"
    "$writer" append "$db" 1 9 >/dev/null
    read_through_atspi "the counts after a write: $(counts | paste -sd ' ')"

    "$probe" close "$win"
    expect_exit_zero 15
    echo "e2e $case passed"
    exit 0
fi

if [ "$case" = missing_table ]; then
    step "the failed open of TakipData2.DB is reported"
    box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorn2002$' | head -n 1) ||
        fail "no error box titled Vorn2002 appeared"
    dismiss_box "$box"
    win=$(main_window) || fail "the monitor window did not appear"
    alive || fail "VornChart ended after the error box"

    step "the monitor goes on ticking: the closed table's count is reported again"
    box=$(timeout 5 xdotool search --sync --onlyvisible --name '^Vorn2002$' | head -n 1) ||
        fail "no further error box within two ticks"
    alive || fail "VornChart ended"

    step "dismiss the report and close the window"
    close_through_boxes
    echo "e2e $case passed"
    exit 0
fi

step "the monitor window comes up with its title"
win=$(main_window) || fail "no window titled '$title' appeared"

if [ "$case" = destroyed ] || [ "$case" = display_lost ]; then
    sleep 2
    alive || fail "VornChart ended before the display went away"
    if [ "$case" = destroyed ]; then
        step "another client destroys the window: the process ends with exit code 0"
        xdotool windowclose "$win"
        expect_exit_zero 15
    else
        step "the X server ends: so does the process, with exit code 0"
        stop $xvfb_pid
        xvfb_pid=
        wait_for_exit 15 "the X server ended"
        [ "$exit_status" -eq 0 ] || fail "VornChart exited with $exit_status"
    fi
    grep -q '^Vorn2002: ' "$work/app.log" && fail "VornChart reported a failure while it ended"
    echo "e2e $case passed"
    exit 0
fi

if [ "$case" = signal ]; then
    step "SIGTERM, as at logout: the process ends with exit code 0"
    # A tick first, so that the tables are counted at least once before the end.
    sleep 2
    alive || fail "VornChart ended before the signal"
    kill -TERM "$app_pid"
    expect_exit_zero 15
    # A failure at the end would be reported on standard error, as "Vorn2002: ...".
    grep -q '^Vorn2002: \|^VornChart: ' "$work/app.log" && fail "VornChart reported a failure while it ended"
    echo "e2e $case passed"
    exit 0
fi

expect_title

step "all tables empty: the three labels show the same text"
wait_labels "equal" same_text
zero=${m[1]}

step "7, 7, 7 records: the labels change together"
for t in 1 2 3; do "$writer" append "$db" $t 7 >/dev/null; done
sevens() { same_text && showing "!$zero" - -; }
wait_labels "showing 7, 7, 7" sevens
seven=${m[1]}

step "7, 12, 7: only the second label changes"
"$writer" append "$db" 2 5 >/dev/null
twelve_between_sevens() { showing "=$seven" "!$seven" "=$seven" && showing - "!$zero" -; }
wait_labels "showing 7, 12, 7" twelve_between_sevens
twelve=${m[2]}

step "12, 12, 12: the others catch up with the second"
"$writer" append "$db" 1 5 >/dev/null
"$writer" append "$db" 3 5 >/dev/null
wait_labels "showing 12, 12, 12" showing "=$twelve" "=$twelve" "=$twelve"

step "the window stays up across three ticks"
sleep 4.5
alive || fail "VornChart ended"
[ -z "$(boxes)" ] || fail "an error box appeared"
xdotool search --onlyvisible --name '^Vorn2002 \[DataBase Grafi' | grep -qx "$win" || fail "the window vanished"
wait_labels "still showing 12, 12, 12" showing "=$twelve" "=$twelve" "=$twelve"

step "another program appends at its own pace for four ticks: no error, no stall"
"$writer" run "$db" >/dev/null &
writer_pid=$!
sleep 6
kill -TERM "$writer_pid"
wait "$writer_pid" || fail "the writer failed"
writer_pid=
alive || fail "VornChart ended while the writer ran"
[ -z "$(boxes)" ] || fail "an error box appeared while the writer ran"
wait_labels "following the writer" showing "!$twelve" - -

step "close the window: the process ends with exit code 0"
close_main_window
expect_exit_zero 15
echo "e2e $case passed"
