#!/usr/bin/env bash
# VornChart against a bare Qt window in instructions, which unlike wall time repeat from
# run to run: each program runs under callgrind on the same private X server and an
# unchanging demo database. Start-up is everything up to the first flush of the window's
# content to the screen (callgrind dumps after each QBackingStore::flush); ticking is
# everything after it, per 1500 ms tick of the SECONDS that follow.
#
# Usage: instructions.sh BUILD_DIR [SECONDS [RUNS]]
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-30}
runs=${3:-2}
monitor=$build/src/app/VornChart
bare=$build/bench/window/vorn-bare-window
writer=$build/tools/vorn-demo-writer
source "$(dirname "$0")/session.sh"

# The Ir total of one callgrind dump.
instructions() { awk '/^(summary|totals):/ {print $2; exit}' "$1"; }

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
    local first=$(stat -c %.Y "$out.1")
    sleep "$seconds"
    local last=$(date +%s.%N)
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    local start_ir=$(instructions "$out.1") later=0 part
    # Callgrind numbers the dumps after flushes and writes the last, at exit, unnumbered.
    for part in "$out" "$out".*; do
        [ "$part" = "$out.1" ] || later=$((later + $(instructions "$part")))
    done
    awk -v n="$name" -v s="$start_ir" -v l="$later" -v a="$first" -v b="$last" \
        'BEGIN {printf "%-8s start-up %12.0f Ir   per tick %10.0f Ir\n", n, s, l / ((b - a) / 1.5)}'
}

for round in $(seq "$runs"); do
    run bare "$bare" "$work/db"
    DBENGINE_CONFIG=$work/engine.ini run monitor "$monitor"
done
