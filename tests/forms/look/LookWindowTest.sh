#!/usr/bin/env bash
# Starts the real VornChart on a virtual X display under a window manager and checks
# what the user sees: the frame offers no maximising, the caption, the window class,
# the frame's place, the client size and the client area's picture.
#   LookWindowTest.sh <VornChart> <LookWindowCheck> <work dir>
# Exits 77 (skipped) when the X tools are missing.
set -euo pipefail
source "$(dirname "$0")/../../../scripts/common.sh"
# xprop prints text outside ASCII, as in the caption, escaped unless the locale is UTF-8.
export LC_ALL=C.UTF-8

vornchart=$1
check=$2
work=$3

for tool in Xvfb xauth mcookie openbox xprop xwininfo xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The X server's cookie lives in a private folder of its own; the work folder, with the
# pictures taken, stays for a look after a failure.
x_dir=$(mktemp -d /tmp/vorn-look.XXXXXX)
app_pid=
wm_pid=
xvfb_pid=
cleanup() {
    stop $app_pid $wm_pid $xvfb_pid
    rm -rf "$x_dir"
}
on_exit cleanup
start_xvfb "$x_dir" -screen 0 1600x1200x24 -dpi 96

# The window manager announces itself on the root window; wait for that announcement.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# (Watching all of the root's properties: a watch on one atom ends at once while the atom
# does not exist yet.)
timeout 20 xprop -root -spy 2>/dev/null | grep -m1 -q '^_NET_SUPPORTING_WM_CHECK(WINDOW)' || true
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "the window manager did not start"; exit 1; }

# No database is configured: the first table's open fails and its error box comes first.
: >"$work/empty.cfg"
export DBENGINE_CONFIG="$work/empty.cfg"
export QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
"$vornchart" >"$work/vornchart.log" 2>&1 &
app_pid=$!

caption='Vorn2002 [DataBase Grafiği]'
main_window() { xdotool search --onlyvisible --name '^Vorn2002 \[DataBase Grafi' 2>/dev/null | head -n1; }

# Dismiss error boxes (caption "Vorn2002") until the monitor window is on screen.
window=""
for _ in $(seq 1 40); do
    window=$(main_window || true)
    [ -n "$window" ] && break
    if ! kill -0 "$app_pid" 2>/dev/null; then
        echo "VornChart ended before its window was shown:"
        cat "$work/vornchart.log"
        exit 1
    fi
    box=$(timeout 5 xdotool search --sync --onlyvisible --name '^Vorn2002$' 2>/dev/null | head -n1 || true)
    if [ -n "$box" ]; then
        xdotool windowactivate --sync "$box" key --clearmodifiers Return 2>/dev/null || true
    fi
done
[ -n "$window" ] || { echo "the monitor window did not appear"; cat "$work/vornchart.log"; exit 1; }
# Wait until it is mapped and the manager has framed it.
xdotool search --sync --onlyvisible --name '^Vorn2002 \[DataBase Grafi' >/dev/null

# Move any error box of a later tick out of the way of the picture.
for box in $(xdotool search --onlyvisible --name '^Vorn2002$' 2>/dev/null || true); do
    xdotool windowmove "$box" 900 800 2>/dev/null || true
done

props=$(xprop -id "$window")
echo "$props" >"$work/xprop.txt"

name=$(xprop -id "$window" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
[ "$name" = "$caption" ] || fail "caption is '$name', want '$caption'"

grep -q '^WM_CLASS.*"Vorn2002"' <<<"$props" || fail "WM_CLASS does not name Vorn2002: $(grep '^WM_CLASS' <<<"$props")"

# Fixed size: the size hints pin the minimum to the maximum, and the manager offers
# neither maximising nor resizing.
min=$(sed -n 's/^\s*program specified minimum size: \(.*\)$/\1/p' <<<"$props")
max=$(sed -n 's/^\s*program specified maximum size: \(.*\)$/\1/p' <<<"$props")
[ -n "$min" ] && [ "$min" = "$max" ] || fail "size hints min '$min' max '$max' are not one fixed size"
[ "$min" = "427 by 282" ] || fail "fixed size is '$min', want '427 by 282'"
actions=$(grep '^_NET_WM_ALLOWED_ACTIONS' <<<"$props" || true)
grep -q '_NET_WM_ACTION_MINIMIZE' <<<"$actions" || fail "minimising not offered: $actions"
grep -q '_NET_WM_ACTION_CLOSE' <<<"$actions" || fail "closing not offered: $actions"
if grep -q -E '_NET_WM_ACTION_MAXIMIZE|_NET_WM_ACTION_RESIZE' <<<"$actions"; then
    fail "maximising or resizing offered: $actions"
fi

# The client area's size, and the frame's top-left corner at (313, 165).
info=$(xwininfo -id "$window")
width=$(sed -n 's/^\s*Width: //p' <<<"$info")
height=$(sed -n 's/^\s*Height: //p' <<<"$info")
[ "$width x $height" = "427 x 282" ] || fail "client area is $width x $height, want 427 x 282"
client_x=$(sed -n 's/^\s*Absolute upper-left X: //p' <<<"$info")
client_y=$(sed -n 's/^\s*Absolute upper-left Y: //p' <<<"$info")
extents=$(xprop -id "$window" -notype _NET_FRAME_EXTENTS | sed -n 's/^_NET_FRAME_EXTENTS = //p')
IFS=', ' read -r frame_left _ frame_top _ <<<"$extents"
frame_x=$((client_x - ${frame_left:-0}))
frame_y=$((client_y - ${frame_top:-0}))
[ "$frame_x,$frame_y" = "313,165" ] || fail "frame at ($frame_x, $frame_y), want (313, 165)"

grep -q '^_NET_WM_ICON' <<<"$props" || fail "the window carries no icon"

# The picture inside the frame.
if ! "$check" "$window" "$work/client.png" >"$work/picture.txt" 2>&1; then
    fail "client area picture differs from the design (see $work/client.png):"
    head -n 20 "$work/picture.txt"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "the window looks as designed"
