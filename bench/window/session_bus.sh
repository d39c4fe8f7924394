#!/usr/bin/env bash
# VornChart's start-up beside each kind of session bus, on a private virtual X server
# managed by openbox, with Qt's link to assistive technology switched on as a screen
# reader has it: a bus of the run's own that answers (dbus-daemon), no bus at all, and a
# bus that accepts connections and never answers (a frozen bus daemon). Each kind starts
# the monitor LAUNCHES times under vorn-launch-watch, which times launch to window mapped
# and to first drawing; the kinds alternate launch by launch.
#
# Usage: session_bus.sh BUILD_DIR [LAUNCHES]   (a Release build with -DVORN_BENCHMARKS=ON)
set -euo pipefail
build=$(realpath "$1")
launches=${2:-5}
monitor=$build/src/app/VornChart
watch=$build/bench/window/vorn-launch-watch
writer=$build/tools/vorn-demo-writer
for program in "$monitor" "$watch" "$writer"; do
    [ -x "$program" ] || { echo "session_bus.sh: $program was not built" >&2; exit 1; }
done
command -v dbus-daemon >/dev/null || { echo "session_bus.sh: dbus-daemon is not installed" >&2; exit 1; }

source "$(dirname "$0")/session.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset AT_SPI_BUS_ADDRESS

# A bus that answers, of the run's own.
dbus-daemon --session --nofork --address="unix:path=$work/answering-bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
# One that takes connections into its backlog and never reads them.
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(64)
time.sleep(86400)' "$work/silent-bus" &
pids+=($!)
for _ in $(seq 100); do
    [ -S "$work/answering-bus" ] && [ -S "$work/silent-bus" ] && break
    sleep 0.05
done

launch() {
    local kind=$1 out=$work/launch.$RANDOM address
    case $kind in
    answering) address=unix:path=$work/answering-bus ;;
    silent) address=unix:path=$work/silent-bus ;;
    none) address= ;;
    esac
    if [ -n "$address" ]; then
        DBUS_SESSION_BUS_ADDRESS=$address DBENGINE_CONFIG=$work/engine.ini "$watch" 30 "$monitor" >"$out" &
    else
        env -u DBUS_SESSION_BUS_ADDRESS DBENGINE_CONFIG="$work/engine.ini" "$watch" 30 "$monitor" >"$out" &
    fi
    local watcher=$!
    while [ ! -s "$out" ]; do
        kill -0 "$watcher" 2>/dev/null || { echo "session_bus.sh: no window with a bus $kind" >&2; exit 1; }
        sleep 0.05
    done
    read -r _ map_ms paint_ms <"$out"
    echo "$kind $map_ms $paint_ms" >>"$work/results"
    kill -TERM "$watcher"
    wait "$watcher" 2>/dev/null || true
}

# One of each first, unmeasured, so that none pays for the first cold start.
for kind in answering none silent; do launch "$kind"; done
: >"$work/results"
for _ in $(seq "$launches"); do
    for kind in answering none silent; do
        launch "$kind"
        sleep 0.3
    done
done
echo "$launches launches of each, alternating"
for kind in answering none silent; do
    for column in 2 3; do
        awk -v k="$kind" -v c="$column" '$1 == k {print $c}' "$work/results" | sort -g |
            awk -v k="$kind" -v c="$column" '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                printf "bus %-9s launch to %-6s ms %8.1f..%-8.1f (median %.1f)\n", k, c == 2 ? "mapped" : "drawn", v[1], v[NR], m}'
    done
done
