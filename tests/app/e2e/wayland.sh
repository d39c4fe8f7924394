#!/usr/bin/env bash
# The run on a Wayland desktop: the program's own start-up and shutdown (app_probe, over a
# scripted engine that says each step of the teardown) on a headless weston of the test's
# own, in a private runtime folder, natively and through weston's XWayland.
#
# Usage: wayland.sh CASE APP_PROBE DESKTOP_ENTRY SHOT_CHECK
#   native    on Qt's Wayland platform: the window comes up and tells the compositor its
#             fixed size, the size it commits (weston draws no frames, so the window's
#             own frame around the client area), and the application id that names the
#             desktop entry; the compositor killed mid-run, as at a logout or a crash,
#             ends the run with the whole teardown and exit code 0
#   xwayland  on Qt's X11 platform through weston's XWayland: the window comes up with the
#             window class of the desktop entry, where it was designed to stand; the
#             compositor killed mid-run ends the run in the same way
#   picture_1, picture_2
#             on Qt's Wayland platform, on an output of scale 1 or 2: the window's picture
#             as weston's screenshooter takes it is the window drawn afresh at that scale,
#             before its first refresh (one table cannot be opened, so every refresh
#             fails and the designed picture stays), and at scale 1 the design's; around
#             it the window's own frame, with a minimise and a close button and no other
# Exits 77 (skipped) when weston, its XWayland or Qt's Wayland plugin is not installed.
set -euo pipefail
case=$1
app_probe=$2
desktop_entry=$3
shot_check=${4:-}
source "$(dirname "$0")/../../../scripts/common.sh"
source "$(dirname "$0")/probe_teardown.sh"
skip_without weston xprop xwininfo
if [ "$case" = xwayland ]; then
    skip_without Xwayland
else
    skip_without qt6-wayland
fi

export LC_ALL=C.UTF-8
private_runtime vorn-wayland
weston_pid=
app_pid=
cleanup() {
    stop $app_pid $weston_pid
    rm -rf "$work"
}
on_exit cleanup
step() { echo "== $*"; }
fail() {
    echo "FAIL: $*" >&2
    show_logs "$work/weston.log" "$work/app.log"
    exit 1
}
alive() { kill -0 "$app_pid" 2>/dev/null; }

socket=vorn-$$
options=(--backend=headless-backend.so --width=1024 --height=768)
[ "$case" = xwayland ] && options+=(--xwayland)
# The screenshooter is weston's to give only when debugging, and needs a renderer.
case $case in
picture_*) options+=(--use-pixman --debug --scale="${case#picture_}") ;;
esac
start_weston "$work" "$socket" "$work/weston.log" "${options[@]}" || fail "weston did not start"
if [ "$case" = xwayland ]; then
    deadline=$((SECONDS + 20))
    until grep -q 'xserver listening on display' "$work/weston.log"; do
        kill -0 "$weston_pid" 2>/dev/null || fail "weston ended before its XWayland was up"
        [ $SECONDS -lt $deadline ] || fail "weston's XWayland did not come up"
        sleep 0.05
    done
fi

entry_name=$(basename "$desktop_entry" .desktop)
if [[ $case == picture_* ]]; then
    step "weston on $socket at scale ${case#picture_}; the probe on Qt's Wayland platform"
    env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
        "$app_probe" stay-designed >"$work/steps" 2>"$work/app.log" &
elif [ "$case" = native ]; then
    step "weston on $socket; the probe on Qt's Wayland platform"
    env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
        "$app_probe" stay >"$work/steps" 2>"$work/app.log" &
else
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
    step "weston on $socket, its XWayland on $display; the probe on Qt's X11 platform"
    env -u WAYLAND_DISPLAY DISPLAY="$display" XAUTHORITY=/dev/null QT_QPA_PLATFORM=xcb \
        "$app_probe" stay >"$work/steps" 2>"$work/app.log" &
fi
app_pid=$!
deadline=$((SECONDS + 20))
until grep -q '^window ' "$work/steps"; do
    alive || fail "the probe ended before its window was up: $(cat "$work/steps")"
    [ $SECONDS -lt $deadline ] || fail "the probe's window did not come up"
    sleep 0.1
done
step "the window is up"

if [[ $case == picture_* ]]; then
    command -v weston-screenshooter >/dev/null || { echo "SKIP: weston-screenshooter is not installed"; exit 77; }
    # The window's first drawing reaches the compositor soon after it is up.
    sleep 1
    (cd "$work" && WAYLAND_DISPLAY=$socket timeout 20 weston-screenshooter) || fail "weston took no screenshot"
    shot=$(ls "$work"/wayland-screenshot-*.png | head -n 1)
    step "the screenshot, $(basename "$shot"), against the window drawn afresh at scale ${case#picture_}"
    if ! "$shot_check" "$shot" "${case#picture_}" "$work/client.png" >"$work/check.txt" 2>&1; then
        mkdir -p "${VORN_E2E_KEEP:-/tmp}/vorn-wayland-$case"
        cp "$shot" "$work/client.png" "${VORN_E2E_KEEP:-/tmp}/vorn-wayland-$case/" 2>/dev/null || true
        fail "the picture differs (kept in ${VORN_E2E_KEEP:-/tmp}/vorn-wayland-$case): $(head -n 12 "$work/check.txt")"
    fi
    kill -TERM "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    echo "wayland $case passed"
    exit 0
fi

if [ "$case" = native ]; then
    # What the client told the compositor, as libwayland logs it.
    app_id=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\(.*\)")$/\1/p' "$work/app.log" | tail -n 1)
    [ "$app_id" = "$entry_name" ] || fail "application id '$app_id', the desktop entry is $entry_name.desktop"
    # The size declared, the window's geometry and the last buffer committed are one: the
    # client area of 427 x 282 inside the window's own frame.
    min=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_min_size(\(.*\))$/\1/p' "$work/app.log" | tail -n 1)
    max=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_max_size(\(.*\))$/\1/p' "$work/app.log" | tail -n 1)
    geometry=$(sed -n 's/.*xdg_surface@[0-9]*\.set_window_geometry(0, 0, \(.*\))$/\1/p' "$work/app.log" | tail -n 1)
    buffer=$(sed -n 's/.*create_buffer(new id wl_buffer@[0-9]*, [0-9]*, \([0-9]*, [0-9]*\),.*/\1/p' "$work/app.log" |
        tail -n 1)
    [ "$min" = "433, 307" ] && [ "$max" = "$min" ] ||
        fail "size limits $min to $max, not the fixed 433 x 307 of the client area in its frame"
    [ "$geometry" = "$min" ] && [ "$buffer" = "$min" ] ||
        fail "the window declares $min, its geometry is $geometry and its buffer $buffer"
    step "application id $app_id, fixed size $min, committed as declared"
else
    window=$(DISPLAY=$display XAUTHORITY=/dev/null xdotool search --sync --onlyvisible --name '^Vorn2002 \[DataBase Grafi' | head -n 1)
    props=$(DISPLAY=$display XAUTHORITY=/dev/null xprop -id "$window")
    # An X window is matched to its desktop entry by the entry's StartupWMClass.
    wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
    grep -q "^WM_CLASS(STRING) = \".*\", \"$wm_class\"$" <<<"$props" ||
        fail "window class: $(grep '^WM_CLASS' <<<"$props"), the desktop entry's is $wm_class"
    info=$(DISPLAY=$display XAUTHORITY=/dev/null xwininfo -id "$window")
    size="$(sed -n 's/^\s*Width: //p' <<<"$info") x $(sed -n 's/^\s*Height: //p' <<<"$info")"
    [ "$size" = "427 x 282" ] || fail "client area $size, want 427 x 282"
    client="$(sed -n 's/^\s*Absolute upper-left X: //p' <<<"$info"),$(sed -n 's/^\s*Absolute upper-left Y: //p' <<<"$info")"
    step "window class $wm_class, client area $size at $client"
fi

# A tick first, so that the tables have been counted before the end.
sleep 1.6
step "the compositor is killed under the running window"
kill -KILL "$weston_pid"
wait "$weston_pid" 2>/dev/null || true
weston_pid=
deadline=$((SECONDS + 10))
while alive && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
alive && fail "the probe still runs 10 s after the compositor was killed"
exit_status=0
wait "$app_pid" || exit_status=$?
app_pid=
expect_probe_teardown "$work/steps" "$work/app.log"
[ "$exit_status" -eq 0 ] || fail "the run exited with $exit_status"
echo "wayland $case passed"
