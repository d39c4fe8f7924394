#!/usr/bin/env bash
# VornChart against a bare Qt window in instructions, which unlike wall time repeat from
# run to run: each program runs under callgrind on the same private X server and an
# unchanging demo database, or with CHANGING=1 one that the demo writer keeps filling, as
# in real use (the figures then vary a little from run to run). Start-up is everything up
# to the first flush of the window's content to the screen (callgrind dumps after each
# QBackingStore::flush); ticking is everything after it up to the TERM that ends the
# program, per tick of the SECONDS that follow. The ending itself is counted on its own:
# VornChart closes its window and engine, where the bare window simply dies. Both programs
# read each of the three headers with one pread a tick, so the ticks are counted as the
# preads over three: a program that falls behind under callgrind is not credited with
# ticks it missed.
#
# With WAYLAND=1 both run on a headless weston instead (wayland_session.sh), where the
# monitor draws its own frame and the bare window Qt's.
#
# Usage: [CHANGING=1] [WAYLAND=1] instructions.sh BUILD_DIR [SECONDS [RUNS]]
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-30}
runs=${3:-2}
monitor=$build/src/app/VornChart
bare=$build/bench/window/vorn-bare-window
writer=$build/tools/vorn-demo-writer
if [ -n "${WAYLAND:-}" ]; then
    source "$(dirname "$0")/wayland_session.sh"
else
    source "$(dirname "$0")/session.sh"
fi
if [ -n "${CHANGING:-}" ]; then
    "$writer" run "$work/db" >"$work/writer.log" 2>&1 &
    pids+=($!)
fi

# The Ir total of one callgrind dump.
instructions() { awk '/^(summary|totals):/ {print $2; exit}' "$1"; }
# The calls of pread in one dump; callgrind names a function in full once, by number after.
preads() {
    awk '/^c?fn=\(/ {
             match($0, /\([0-9]+\)/); id = substr($0, RSTART, RLENGTH)
             rest = substr($0, RSTART + RLENGTH + 1); if (rest != "") name[id] = rest
             if ($0 ~ /^cfn=/) callee = name[id] }
         /^calls=/ { split(substr($0, 7), n, " "); if (callee ~ /^pread/) sum += n[1] }
         END { print sum + 0 }' "$1"
}

run() {
    local name=$1
    shift
    local out=$work/cg.$name
    rm -f "$out".*
    valgrind --tool=callgrind --callgrind-out-file="$out" --dump-after='QBackingStore::flush*' "$@" \
        >"$work/$name.log" 2>&1 &
    local pid=$!
    while [ ! -e "$out.1" ]; do
        kill -0 "$pid" 2>/dev/null || { cat "$work/$name.log" >&2; exit 1; }
        sleep 0.1
    done
    sleep "$seconds"
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    local start_ir=$(instructions "$out.1") end_ir=$(instructions "$out") later=0 reads=0 part
    # Callgrind numbers the dumps after flushes and writes the last, at exit, unnumbered.
    for part in "$out".*; do
        if [ "$part" != "$out.1" ]; then
            later=$((later + $(instructions "$part")))
            reads=$((reads + $(preads "$part")))
        fi
    done
    awk -v n="$name" -v s="$start_ir" -v l="$later" -v r="$reads" -v e="$end_ir" \
        'BEGIN {printf "%-8s start-up %12.0f Ir   per tick %10.0f Ir (%d ticks)   ending %10.0f Ir\n",
                n, s, r ? l / (r / 3) : 0, r / 3, e}'
}

for round in $(seq "$runs"); do
    run bare "$bare" "$work/db"
    DBENGINE_CONFIG=$work/engine.ini run monitor "$monitor"
done
