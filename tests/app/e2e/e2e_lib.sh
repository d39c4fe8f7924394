# Sourced by the end-to-end checks: a private folder, a virtual X server with openbox,
# and ways to look at VornChart's windows from outside the way a user does.
# The caller sets app (VornChart) and probe (vorn-e2e-probe) and starts VornChart with
# its pid in app_pid; extra_cleanup names a command of its own that the cleanup runs first.
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/common.sh"

# Exits 77 (skipped) when the X tools the checks need are not installed.
for tool in Xvfb xauth mcookie xdotool xprop xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/bootstrap.sh installs it)"
        exit 77
    fi
done

export LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY
# Qt wants a private runtime folder; this keeps it inside the test's own.
private_runtime vorn-e2e
xvfb_pid=
wm_pid=
app_pid=
extra_cleanup=:
cleanup() {
    $extra_cleanup
    stop $app_pid $wm_pid $xvfb_pid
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

# Starts the X server and, when installed, openbox as its window manager.
start_screen() {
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
}

title='Vorn2002 [DataBase Grafiği]'
alive() { kill -0 "$app_pid" 2>/dev/null; }
# Visible top-level windows named exactly "Vorn2002": the error boxes.
boxes() { xdotool search --onlyvisible --name '^Vorn2002$' 2>/dev/null || true; }
main_window() {
    timeout 20 xdotool search --sync --onlyvisible --name '^Vorn2002 \[DataBase Grafi' | head -n 1
}
# Gives a window the focus, as a click on it would.
focus() {
    if [ -n "$wm_pid" ]; then
        xdotool windowactivate --sync "$1"
    else
        xdotool windowfocus --sync "$1"
    fi
}
press() {
    focus "$1"
    xdotool key --clearmodifiers "$2"
}
# Dismisses error box $1 with Return, as a user would, and checks that it is gone.
dismiss_box() {
    press "$1" Return
    local deadline=$((SECONDS + 5))
    while boxes | grep -qx "$1" && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    boxes | grep -qx "$1" && fail "Return did not dismiss the error box"
    return 0
}
# Closes the monitor window win while error boxes keep coming: a new report may come with
# every tick and blocks the window's close while it is up, so each attempt dismisses what
# is shown and closes straight after. Then checks the exit code.
close_through_boxes() {
    local box deadline
    for _ in 1 2 3; do
        for box in $(boxes); do press "$box" Return; done
        "$probe" close "$win" || true
        deadline=$((SECONDS + 2))
        while alive && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
        alive || break
    done
    expect_exit_zero 15
}
# Waits until the process ends, at most $1 seconds after what $2 names, and sets
# exit_status to its exit code. The bound tells a run that does not end from one that
# does; on a loaded machine under the sanitizers an orderly end can take seconds, so how
# fast it ends is measured by the benchmarks instead.
wait_for_exit() {
    local deadline=$((SECONDS + $1))
    while alive && [ $SECONDS -lt $deadline ]; do
        sleep 0.1
    done
    alive && fail "VornChart still runs $1 s after $2"
    exit_status=0
    wait "$app_pid" || exit_status=$?
    app_pid=
}
# Waits until the process ends, at most $1 seconds, and checks its exit code.
expect_exit_zero() {
    wait_for_exit "$1" "its window was closed"
    [ "$exit_status" -eq 0 ] || fail "VornChart exited with $exit_status"
}
# Checks that the process, ended by wait_for_exit, ended by an exit of its own rather
# than by a signal (an abort or a crash).
expect_an_exit() {
    [ "$exit_status" -lt 128 ] || fail "VornChart ended by signal $((exit_status - 128))"
}
# Finds the monitor window, checks its title and finds its labels.
expect_main_window() {
    win=$(main_window) || fail "no window titled '$title' appeared"
    expect_title
}
# Checks the title of the monitor window win and finds its labels.
expect_title() {
    local shown
    shown=$(xprop -id "$win" _NET_WM_NAME)
    [ "$shown" = "_NET_WM_NAME(UTF8_STRING) = \"$title\"" ] || fail "window title: $shown"
    find_labels
}
close_main_window() {
    if [ -n "$wm_pid" ]; then
        press "$win" alt+F4
    else
        "$probe" close "$win"
    fi
}

# The count labels' rectangles, from the designed 427 x 282 client area scaled to the
# window's actual size (the window grows with a larger font).
find_labels() {
    local width left x y w h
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
}
labels() { "$probe" text "$win" "${rects[@]}"; }

# The labels' masks as the last look saw them, and their numbers of text pixels.
m=()
n=()
# How long wait_labels waits: two ticks (3 s) plus a margin after the write that should
# have changed the labels.
wait_ms=4500
# Waits until the labels satisfy a check (a command run on m and n).
wait_labels() {
    local what=$1 deadline=$(($(now_ms) + wait_ms)) seen
    shift
    while :; do
        alive || fail "VornChart ended while waiting until $what"
        [ -z "$(boxes)" ] || fail "an error box appeared while waiting until $what"
        seen=$(labels) || fail "cannot look at the labels"
        read -r "m[1]" "n[1]" "m[2]" "n[2]" "m[3]" "n[3]" <<<"${seen//$'\n'/ }"
        if "$@"; then
            return 0
        fi
        [ "$(now_ms)" -lt $deadline ] || fail "labels not $what within $wait_ms ms: ${seen//$'\n'/ }"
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
# Checks: each label shows some text, and no two show the same.
all_different() {
    showing - - - && [ "${m[1]}" != "${m[2]}" ] && [ "${m[2]}" != "${m[3]}" ] && [ "${m[1]}" != "${m[3]}" ]
}

# The login prompt of a server alias comes up and stays, with no error box over it, while
# ticks pass; PASSWORD is typed into it (the focus starts there), and the monitor window
# comes up.
log_in_at_prompt() {
    local password=$1 prompt
    step "the login prompt comes up, and no error box over it while ticks pass"
    prompt=$(timeout 20 xdotool search --sync --onlyvisible --name '^Database Login$' | head -n 1) ||
        fail "no login prompt appeared"
    sleep 3.5
    alive || fail "VornChart ended while the prompt was up"
    [ -z "$(boxes)" ] || fail "an error box appeared over the login prompt"
    xdotool search --onlyvisible --name '^Database Login$' | grep -qx "$prompt" || fail "the prompt vanished"

    step "the password is typed into the prompt (the focus starts there)"
    focus "$prompt"
    xdotool type --delay 20 "$password"
    xdotool key --clearmodifiers Return

    step "the monitor window comes up with its title"
    expect_main_window
}

# The counts of 3, 5 and 8 rows within two ticks; five rows inserted elsewhere into the
# first table (by the command INSERT) shown on the next tick; -1 on every label, no error
# box, while the server is held (by the command PAUSE, "the server HELD" telling how), and
# the counts again when it goes on (by RESUME, "the server ON"), without a restart; then
# the window closed, the process ending with exit code 0 and its output without PASSWORD.
follow_counts_through_a_pause() {
    local insert=$1 held=$2 pause=$3 on=$4 resume=$5 password=$6 five eight
    step "within two ticks the labels show 3, 5 and 8: three different texts"
    wait_labels "showing 3, 5, 8" all_different
    five=${m[2]}
    eight=${m[3]}

    step "five rows inserted elsewhere into TakipData: its label shows 8 on the next tick"
    $insert
    wait_labels "showing 8, 5, 8" showing "=$eight" "=$five" "=$eight"

    step "the server $held: -1 on every label, no error box, the window still ticks"
    $pause
    minus_ones() { same_text && showing "!$eight" "!$five" "!$eight"; }
    wait_labels "showing -1, -1, -1" minus_ones
    sleep 3
    wait_labels "still showing -1, -1, -1" minus_ones
    [ -z "$(boxes)" ] || fail "an error box appeared while the server was held"
    xdotool search --onlyvisible --name '^Vorn2002 \[DataBase Grafi' | grep -qx "$win" || fail "the window vanished"

    step "the server $on: the counts come back without a restart"
    $resume
    wait_ms=7500
    wait_labels "showing 8, 5, 8 again" showing "=$eight" "=$five" "=$eight"

    step "close the window: the process ends with exit code 0"
    close_main_window
    expect_exit_zero 15
    if grep -qF "$password" "$work/app.log"; then
        fail "VornChart's output holds the password"
    fi
}
