#!/usr/bin/env bash
# VornChart against a bare Qt window doing the same job, side by side in one run on a
# private virtual X server (with its own xauth cookie) managed by openbox.
#
# Each round starts both programs LAUNCHES times, alternately (which one goes first
# alternates between rounds), under vorn-launch-watch, which times launch to window
# mapped and launch to first drawing into the window. The last launches of both then tick
# side by side on the same demo database, which the demo writer keeps filling, for
# MINUTES; their CPU over that span is read from
# /proc (utime+stime of /proc/PID/stat, and the nanosecond run times of
# /proc/PID/task/*/schedstat), and their peak memory is VmHWM of /proc/PID/status.
#
# Usage: compare.sh BUILD_DIR [ROUNDS [MINUTES [LAUNCHES]]]   (a Release build with -DVORN_BENCHMARKS=ON)
set -euo pipefail
build=$(realpath "$1")
rounds=${2:-3}
minutes=${3:-2}
launches=${4:-5}
monitor=$build/src/app/VornChart
bare=$build/bench/window/vorn-bare-window
watch=$build/bench/window/vorn-launch-watch
writer=$build/tools/vorn-demo-writer
for program in "$monitor" "$bare" "$watch" "$writer"; do
    [ -x "$program" ] || { echo "compare.sh: $program was not built" >&2; exit 1; }
done

source "$(dirname "$0")/session.sh"
"$writer" run "$work/db" >"$work/writer.log" 2>&1 &
pids+=($!)

# Starts one program under the launch timer; sets started_pid, map_ms, paint_ms and the
# timer's own pid, whose TERM ends the program.
start() {
    local out=$work/launch.$RANDOM
    "$watch" 30 "$@" >"$out" &
    watcher=$!
    pids+=("$watcher")
    while [ ! -s "$out" ]; do
        kill -0 "$watcher" 2>/dev/null || { echo "compare.sh: $1 did not show a window" >&2; exit 1; }
        sleep 0.05
    done
    read -r started_pid map_ms paint_ms <"$out"
}
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{sum += $1} END {print sum}'; }
hwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
stop() {
    kill -TERM "$1"
    wait "$1" 2>/dev/null || true
}

launch() {
    if [ "$1" = bare ]; then
        start "$bare" "$work/db"
    else
        DBENGINE_CONFIG=$work/engine.ini start "$monitor"
    fi
}
# One launch of each, unmeasured, so that no program pays for the first cold start.
for name in bare monitor; do
    launch "$name"
    stop "$watcher"
done

tick=$(getconf CLK_TCK)
results=$work/results
for round in $(seq "$rounds"); do
    declare -A pid watcher_of
    order=(bare monitor)
    [ $((round % 2)) -eq 0 ] && order=(monitor bare)
    # Start-up is sampled several times a round, alternating; the last launch of each stays.
    for launch_number in $(seq "$launches"); do
        for name in "${order[@]}"; do
            launch "$name"
            echo "start $name $map_ms $paint_ms" >>"$results"
            if [ "$launch_number" -lt "$launches" ]; then
                stop "$watcher"
            else
                pid[$name]=$started_pid watcher_of[$name]=$watcher
            fi
            sleep 0.3
        done
    done
    sleep 3
    declare -A ticks0 ns0
    for name in bare monitor; do
        ticks0[$name]=$(cpu_ticks "${pid[$name]}") ns0[$name]=$(cpu_ns "${pid[$name]}")
    done
    sleep $((minutes * 60))
    for name in bare monitor; do
        p=${pid[$name]}
        echo "tick $name $((($(cpu_ticks "$p") - ticks0[$name]) * 1000 / tick))" \
            "$(awk -v a="$(cpu_ns "$p")" -v b="${ns0[$name]}" 'BEGIN {print (a - b) / 1e6}')" \
            "$(hwm_kb "$p")" >>"$results"
    done
    for name in bare monitor; do
        stop "${watcher_of[$name]}"
    done
done

# Each figure as the range and median over all samples, and the monitor's median over the
# bare window's.
summarise() {
    local kind=$1 column=$2 label=$3
    local name
    for name in bare monitor; do
        awk -v k="$kind" -v n="$name" -v c="$column" '$1 == k && $2 == n {print $c}' "$results" | sort -g |
            awk -v n="$name" '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                printf "%s %g %g %g\n", n, v[1], v[NR], m}'
    done | awk -v l="$label" '{lo[$1] = $2; hi[$1] = $3; med[$1] = $4}
        END {printf "%-22s bare %9g..%-9g (median %9g)  monitor %9g..%-9g (median %9g)  ratio %.2f\n",
             l, lo["bare"], hi["bare"], med["bare"], lo["monitor"], hi["monitor"], med["monitor"],
             med["bare"] ? med["monitor"] / med["bare"] : 0}'
}
echo "$rounds rounds, $launches launches of each per round, ${minutes} min of ticking per round"
summarise start 3 "launch to mapped, ms"
summarise start 4 "launch to drawn, ms"
summarise tick 3 "CPU ticking, ms (stat)"
summarise tick 4 "CPU ticking, ms (sched)"
summarise tick 5 "peak memory, kB"
