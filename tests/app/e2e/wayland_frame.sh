#!/usr/bin/env bash
# The window's frame on Wayland, used as a user uses it, over the program's own start-up
# and shutdown (app_probe, over a scripted engine that says each step of the teardown).
#
# Usage: wayland_frame.sh CASE APP_PROBE SHOT_CHECK
#   close        weston draws no frames, so the window draws its own: a click on its close
#                button ends the run with the whole teardown and exit code 0
#   minimize     the same frame: a press on the title bar asks weston to move the window
#                (xdg_toplevel.move), a click on the minimise button asks it to minimise
#                the window (xdg_toplevel.set_minimized), which leaves the screen, and the
#                run goes on until TERM ends it in order
#   server_side  sway draws the frames of the windows that ask for them: the window asks,
#                draws none of its own and commits its bare client area, 427 x 282, the
#                size it declares; TERM ends the run in order
# The weston cases run weston on its X11 backend inside a virtual X server of their own,
# whose pointer xdotool moves: weston's headless backend takes no input. Weston's X11
# backend moves its pointer by the X pointer's steps, so every move starts from the
# corner where both pointers stop. All run in private runtime folders.
# Exits 77 (skipped) when weston, sway or Qt's Wayland plugin is not installed.
set -euo pipefail
case=$1
app_probe=$2
shot_check=$3
source "$(dirname "$0")/../../../scripts/common.sh"
source "$(dirname "$0")/probe_teardown.sh"
tools=(Xvfb xauth mcookie xdotool weston weston-screenshooter)
[ "$case" = server_side ] && tools=(sway)
skip_without "${tools[@]}" qt6-wayland

export LC_ALL=C.UTF-8
private_runtime vorn-wayland-frame
xvfb_pid=
compositor_pid=
weston_pid=
app_pid=
cleanup() {
    stop $app_pid $compositor_pid $weston_pid $xvfb_pid
    rm -rf "$work"
}
on_exit cleanup
step() { echo "== $*"; }
fail() {
    echo "FAIL: $*" >&2
    show_logs "$work/compositor.log" "$work/app.log"
    exit 1
}
alive() { kill -0 "$app_pid" 2>/dev/null; }
# The last request of that name that the client sent, as libwayland logs it: its arguments.
sent() { sed -n "s/.* -> [a-z_0-9]*@[0-9]*\\.$1(\\(.*\\))\$/\\1/p" "$work/app.log" | tail -n 1; }

if [ "$case" = server_side ]; then
    # sway refuses to run as root; the test's root runs it as nobody, in a folder of its
    # own that the probe, as root, may still reach.
    sway_dir=$work/sway
    mkdir -m 700 "$sway_dir"
    : >"$work/sway.config"
    as=()
    if [ "$(id -u)" -eq 0 ]; then
        chmod 711 "$work"
        chmod 644 "$work/sway.config"
        chown nobody "$sway_dir"
        as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$sway_dir" HOME="$sway_dir" WLR_BACKENDS=headless \
        WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "${as[@]}" sway -c "$work/sway.config" \
        >"$work/compositor.log" 2>&1 &
    compositor_pid=$!
    deadline=$((SECONDS + 20))
    until socket=$(ls "$sway_dir" 2>/dev/null | grep -m 1 '^wayland-[0-9]*$'); do
        kill -0 "$compositor_pid" 2>/dev/null || fail "sway ended before it was up"
        [ $SECONDS -lt $deadline ] || fail "sway did not come up"
        sleep 0.05
    done
    # A display named by its path is found outside the client's own runtime folder.
    display=$sway_dir/$socket
    step "sway on $socket; the probe on Qt's Wayland platform"
else
    start_xvfb "$work" -screen 0 1024x768x24
    display=vorn-$$
    # The screenshooter is weston's to give only when debugging. With no window manager
    # on the X server, weston's output lies at its top-left corner: one pointer for both.
    start_weston "$work" "$display" "$work/compositor.log" --backend=x11-backend.so --use-pixman --debug \
        --width=1024 --height=768 || fail "weston did not start"
    step "weston on $display, on the X server $DISPLAY; the probe on Qt's Wayland platform"
fi

env -u DISPLAY WAYLAND_DISPLAY="$display" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    "$app_probe" stay >"$work/steps" 2>"$work/app.log" &
app_pid=$!
deadline=$((SECONDS + 20))
until grep -q '^window ' "$work/steps"; do
    alive || fail "the probe ended before its window was up: $(cat "$work/steps")"
    [ $SECONDS -lt $deadline ] || fail "the probe's window did not come up"
    sleep 0.1
done
step "the window is up"

# Waits up to 20 s for the run to end, and checks that it ended in order with code 0.
expect_ended_in_order() {
    deadline=$((SECONDS + 20))
    while alive && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if alive; then
        fail "the probe still runs 20 s after $1; the pointer's last events:
$(grep 'wl_pointer@[0-9]*\.\(enter\|leave\|button\)' "$work/app.log" | tail -n 6)"
    fi
    exit_status=0
    wait "$app_pid" || exit_status=$?
    app_pid=
    expect_probe_teardown "$work/steps" "$work/app.log"
    [ "$exit_status" -eq 0 ] || fail "the run exited with $exit_status"
}

if [ "$case" = server_side ]; then
    mode=$(sed -n 's/.*zxdg_toplevel_decoration_v1@[0-9]*\.configure(\([0-9]*\))$/\1/p' "$work/app.log" | tail -n 1)
    # Mode 2 of the xdg decoration protocol: the compositor draws the frame.
    [ "$mode" = 2 ] || fail "the compositor set the decoration mode '$mode', not server side (2)"
    min=$(sent set_min_size)
    max=$(sent set_max_size)
    geometry=$(sent set_window_geometry)
    buffer=$(sed -n 's/.*create_buffer(new id wl_buffer@[0-9]*, [0-9]*, \([0-9]*, [0-9]*\),.*/\1/p' "$work/app.log" |
        tail -n 1)
    [ "$min" = "427, 282" ] && [ "$max" = "$min" ] || fail "size limits $min to $max, not the fixed 427 x 282"
    [ "$geometry" = "0, 0, 427, 282" ] && [ "$buffer" = "427, 282" ] ||
        fail "the window's geometry is $geometry and its buffer $buffer, not its client area alone"
    step "frames drawn by sway; the window declares and commits $buffer"
    kill -TERM "$app_pid"
    expect_ended_in_order "TERM"
    echo "wayland frame $case passed"
    exit 0
fi

# Where the frame's parts are on the screen, from a screenshot of it.
locate() {
    rm -f "$work"/wayland-screenshot-*.png
    (cd "$work" && WAYLAND_DISPLAY=$display timeout 20 weston-screenshooter) || fail "weston took no screenshot"
    "$shot_check" --locate "$(ls "$work"/wayland-screenshot-*.png | head -n 1)" 1 >"$work/places"
}
place() { awk -v part="$1" '$1 == part {print $2, $3}' "$work/places"; }
point_at() {
    xdotool mousemove 0 0
    sleep 0.2
    xdotool mousemove $1
    sleep 0.2
}

# The window's first drawing reaches the compositor soon after it is up.
sleep 1
locate || fail "the window is not on the screen: $(cat "$work/places")"
step "the window at $(place window), its buttons: $(grep -v '^window\|^caption' "$work/places" | tr '\n' ' ')"

if [ "$case" = close ]; then
    [ -n "$(place close)" ] || fail "the frame has no close button"
    point_at "$(place close)"
    xdotool click 1
    step "the close button clicked"
    expect_ended_in_order "its close button was clicked"
    echo "wayland frame $case passed"
    exit 0
fi

[ -z "$(place maximize)" ] || fail "the frame offers to maximise"
point_at "$(place caption)"
xdotool mousedown 1
sleep 0.3
xdotool mouseup 1
sleep 0.3
[ -n "$(sent move)" ] || fail "a press on the title bar did not ask the compositor to move the window"
step "a press on the title bar asked weston to move the window"
point_at "$(place minimize)"
xdotool click 1
sleep 0.5
grep -q -- '-> xdg_toplevel@[0-9]*\.set_minimized()$' "$work/app.log" ||
    fail "the minimise button did not ask the compositor to minimise the window"
locate && fail "the minimised window is still on the screen"
alive || fail "the run ended when the window was minimised"
step "the minimise button asked weston to minimise the window, which left the screen"
kill -TERM "$app_pid"
expect_ended_in_order "TERM"
echo "wayland frame $case passed"
