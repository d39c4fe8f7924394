#!/usr/bin/env bash
# The look at the Wayland compositor's globals on Qt's own connection, under a headless
# weston of the test's own in a private runtime folder: weston offers the xdg shell and no
# frames of its own, so Qt would draw the frames; a weston that stops answering (SIGSTOP)
# holds the look no longer than its bound, and once it answers again the next look is
# whole, on the same connection.
#
# Usage: wayland_globals.sh PROBE   (vorn-wayland-globals-probe)
# Exits 77 (skipped) when weston or Qt's Wayland plugin is not installed.
set -euo pipefail
probe=$1
source "$(dirname "$0")/../../../scripts/common.sh"
skip_without weston qt6-wayland

export LC_ALL=C.UTF-8
private_runtime vorn-wayland-globals
weston_pid=
probe_pid=
cleanup() {
    # A stopped weston would not take its TERM.
    [ -n "$weston_pid" ] && kill -CONT "$weston_pid" 2>/dev/null
    exec 3>&- 2>/dev/null || true
    stop $probe_pid $weston_pid
    rm -rf "$work"
}
on_exit cleanup
fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/probe.log" ] && { echo "--- probe.log:" >&2; tail -n 20 "$work/probe.log" >&2; }
    exit 1
}

socket=vorn-$$
start_weston "$work" "$socket" "$work/weston.log" --backend=headless-backend.so || fail "weston did not start"

bound=300
mkfifo "$work/in"
env -u DISPLAY WAYLAND_DISPLAY="$socket" "$probe" "$bound" <"$work/in" >"$work/out" 2>"$work/probe.log" &
probe_pid=$!
exec 3>"$work/in"
# Asks the probe for one look and waits up to 10 s for its answer, in `answer`.
look() {
    local before
    before=$(grep -c '^look ' "$work/out" || true)
    echo >&3
    deadline=$((SECONDS + 10))
    until [ "$(grep -c '^look ' "$work/out" || true)" -gt "$before" ]; do
        kill -0 "$probe_pid" 2>/dev/null || fail "the probe ended: $(cat "$work/out")"
        [ $SECONDS -lt $deadline ] || fail "the look took more than 10 s"
        sleep 0.05
    done
    answer=$(grep '^look ' "$work/out" | tail -n 1)
    echo "== $1: $answer"
}
deadline=$((SECONDS + 20))
until grep -q '^connected$' "$work/out"; do
    kill -0 "$probe_pid" 2>/dev/null || fail "the probe did not connect"
    [ $SECONDS -lt $deadline ] || fail "the probe did not connect in 20 s"
    sleep 0.05
done

look "weston answers"
[[ $answer == "look complete "*" xdg_wm_base=1 zxdg_decoration_manager_v1=0 qt_frames=1" ]] ||
    fail "weston's globals: $answer"

kill -STOP "$weston_pid"
look "weston stopped"
read -r _ state took _ <<<"$answer"
[ "$state" = incomplete ] || fail "a stopped weston gave a $state list"
# It waited for its bound (to a clock tick), and not much longer: the test's limit is generous.
[ "$took" -ge $((bound - 20)) ] && [ "$took" -lt 3000 ] || fail "the look took $took ms, bound $bound ms"

kill -CONT "$weston_pid"
look "weston answers again"
[[ $answer == "look complete "*" xdg_wm_base=1 "* ]] || fail "after weston went on: $answer"

exec 3>&-
exit_status=0
wait "$probe_pid" || exit_status=$?
probe_pid=
[ "$exit_status" -eq 0 ] || fail "the probe exited with $exit_status"
echo "wayland globals passed"
