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
# Exits 77 (skipped) when the X tools it needs are not installed.
set -euo pipefail
source "$(dirname "$0")/../../../scripts/common.sh"
case=$1
app=$2
writer=$3
probe=$4

for tool in Xvfb xauth mcookie xdotool xprop xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/bootstrap.sh installs it)"
        exit 77
    fi
done

export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY
work=$(mktemp -d /tmp/vorn-e2e.XXXXXX)
# Qt wants a private runtime folder; this keeps it inside the test's own.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb_pid=
wm_pid=
app_pid=
writer_pid=
cleanup() {
    local pid
    for pid in $writer_pid $app_pid $wm_pid $xvfb_pid; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
on_exit cleanup

step() { echo "== $*"; }
# The names of the visible windows, to tell what was on screen when a check failed.
on_screen() {
    local window
    for window in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        xprop -id "$window" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = /  /p'
    done
}
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "--- visible windows:" >&2
        on_screen >&2
    fi
    if [ -s "$work/app.log" ]; then
        echo "--- VornChart's output:" >&2
        cat "$work/app.log" >&2
    fi
    exit 1
}

# The X server picks a free display number itself, so parallel runs never collide.
start_xvfb "$work" -screen 0 1024x768x24 -noreset || fail "Xvfb did not start"
step "X server on $DISPLAY, which admits only clients with its cookie"
XAUTHORITY=/dev/null xprop -root >/dev/null 2>&1 && fail "a client without the cookie was admitted"

if command -v openbox >/dev/null; then
    # openbox runs its --startup command once it manages the screen; that command
    # reports through a pipe, so the wait ends the moment the window manager is ready.
    mkfifo "$work/wm"
    printf '#!/bin/sh\necho ready >"%s"\n' "$work/wm" >"$work/wm-ready"
    chmod +x "$work/wm-ready"
    HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
        openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml --startup "$work/wm-ready" \
        >"$work/wm.log" 2>&1 &
    wm_pid=$!
    read -r -t 30 _ <"$work/wm" || fail "openbox did not start: $(cat "$work/wm.log")"
    step "openbox manages the screen"
fi

# The demo database and an engine configuration of its own.
db=$work/db
mkdir "$db"
cat >"$work/engine.ini" <<EOF
[Vorn2002]
TYPE = STANDARD
PATH = $db
DEFAULT DRIVER = PARADOX
EOF
"$writer" create "$db"
if [ "$case" = missing_table ]; then
    rm "$db/TakipData2.DB"
fi

DBENGINE_CONFIG=$work/engine.ini QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!

title='Vorn2002 [DataBase Grafiği]'
alive() { kill -0 "$app_pid" 2>/dev/null; }
# Visible top-level windows named exactly "Vorn2002": the error boxes.
boxes() { xdotool search --onlyvisible --name '^Vorn2002$' 2>/dev/null || true; }
main_window() {
    timeout 20 xdotool search --sync --onlyvisible --name '^Vorn2002 \[DataBase Grafi' | head -n 1
}
press() {
    local window=$1 key=$2
    if [ -n "$wm_pid" ]; then
        xdotool windowactivate --sync "$window"
    else
        xdotool windowfocus --sync "$window"
    fi
    xdotool key --clearmodifiers "$key"
}
# Waits until the process ends, at most $1 seconds, and checks its exit code.
expect_exit_zero() {
    local deadline=$((SECONDS + $1))
    while alive && [ $SECONDS -lt $deadline ]; do
        sleep 0.1
    done
    alive && fail "VornChart still runs $1 s after its window was closed"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "VornChart exited with $status"
}

if [ "$case" = missing_table ]; then
    step "the failed open of TakipData2.DB is reported"
    box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorn2002$' | head -n 1) ||
        fail "no error box titled Vorn2002 appeared"
    press "$box" Return
    deadline=$((SECONDS + 5))
    while boxes | grep -qx "$box" && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    boxes | grep -qx "$box" && fail "Return did not dismiss the error box"
    win=$(main_window) || fail "the monitor window did not appear"
    alive || fail "VornChart ended after the error box"

    step "the monitor goes on ticking: the closed table's count is reported again"
    box=$(timeout 5 xdotool search --sync --onlyvisible --name '^Vorn2002$' | head -n 1) ||
        fail "no further error box within two ticks"
    alive || fail "VornChart ended"

    step "dismiss the report and close the window"
    # A new report may come with every tick and blocks the window's close while it is
    # up, so each attempt dismisses what is shown and closes straight after.
    for _ in 1 2 3; do
        for box in $(boxes); do press "$box" Return; done
        "$probe" close "$win" || true
        deadline=$((SECONDS + 2))
        while alive && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
        alive || break
    done
    expect_exit_zero 3
    echo "e2e $case passed"
    exit 0
fi

step "the monitor window comes up with its title"
win=$(main_window) || fail "no window titled '$title' appeared"
shown=$(xprop -id "$win" _NET_WM_NAME)
[ "$shown" = "_NET_WM_NAME(UTF8_STRING) = \"$title\"" ] || fail "window title: $shown"

# The count labels' rectangles, from the designed 427 x 282 client area scaled to the
# window's actual size (the window grows with a larger font).
width=$(xwininfo -id "$win" | awk '/Width:/ {print $2}')
rects=()
for left in 40 120 200; do
    read -r x y w h < <(awk -v w="$width" -v l="$left" 'BEGIN {
        s = w / 427
        x0 = int(l * s + 0.5); x1 = int((l + 41) * s + 0.5)
        y0 = int(224 * s + 0.5); y1 = int(237 * s + 0.5)
        print x0, y0, x1 - x0, y1 - y0 }')
    rects+=("$x" "$y" "$w" "$h")
done
labels() { "$probe" text "$win" "${rects[@]}"; }

# Milliseconds since the epoch; whole seconds are too coarse for a deadline of ticks.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# The labels' masks as the last look saw them, and their numbers of text pixels.
m=()
n=()
# Waits until the labels satisfy a check (a command run on m and n): at most two ticks
# (3 s) plus a margin after the write that should have changed them.
wait_labels() {
    local what=$1 deadline=$(($(now_ms) + 4500)) seen
    shift
    while :; do
        alive || fail "VornChart ended while waiting until $what"
        [ -z "$(boxes)" ] || fail "an error box appeared while waiting until $what"
        seen=$(labels) || fail "cannot look at the labels"
        read -r "m[1]" "n[1]" "m[2]" "n[2]" "m[3]" "n[3]" <<<"${seen//$'\n'/ }"
        if "$@"; then
            return 0
        fi
        [ "$(now_ms)" -lt $deadline ] || fail "labels not $what within two ticks: ${seen//$'\n'/ }"
        sleep 0.1
    done
}
# Checks: each label shows some text, and label I shows what mask M stands for ("=M"),
# or anything but that ("!M").
showing() {
    local i
    for i in 1 2 3; do
        [ "${n[i]}" -gt 0 ] || return 1
        case ${!i} in
        =*) [ "${m[i]}" = "${!i#=}" ] || return 1 ;;
        !*) [ "${m[i]}" != "${!i#!}" ] || return 1 ;;
        esac
    done
}
same_text() { [ "${m[1]}" = "${m[2]}" ] && [ "${m[2]}" = "${m[3]}" ]; }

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
if [ -n "$wm_pid" ]; then
    press "$win" alt+F4
else
    "$probe" close "$win"
fi
expect_exit_zero 5
echo "e2e $case passed"
