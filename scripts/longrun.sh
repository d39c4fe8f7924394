#!/usr/bin/env bash
# A long run, by hand: VornChart on a virtual X server watches a private demo database
# while about 1,000 records a second are appended to each of its tables, and every minute
# one line gives VornChart's resident memory, open descriptors and CPU time per tick.
#   scripts/longrun.sh [MINUTES]        (30 unless given; BUILD=dir picks the build, build/)
# Fails when VornChart ends, an error box appears, or a measure grows beyond noise:
#   memory       the second half's growth (last sample against the middle one) is more
#                than 4 MiB or 10 % of the middle sample, whichever is larger;
#   descriptors  any sample holds more than the first, taken after a minute of warm-up;
#   CPU per tick after the first minute, the second half's mean is more than 1.5 times
#                the first half's and more than 0.5 ms above it (one clock tick of 10 ms
#                spread over a minute's 40 ticks is 0.25 ms).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

minutes=${1:-30}
build=${BUILD:-build}
app=$build/src/app/VornChart
writer=$build/tools/vorn-demo-writer
rate=1000      # records a second, per table
tick_ms=1500   # the monitor's refresh interval
for program in "$app" "$writer"; do
    [ -x "$program" ] || { echo "longrun.sh: $program is not built (cmake --preset default)" >&2; exit 2; }
done
if [ "$minutes" -lt 3 ]; then
    echo "longrun.sh: a run needs three minutes at least: a warm-up and two halves" >&2
    exit 2
fi

work=$(mktemp -d -t vorn-longrun.XXXXXX)
app_pid=
feeder_pid=
xvfb_pid=
cleanup() {
    stop $feeder_pid $app_pid $xvfb_pid
    rm -rf "$work"
}
on_exit cleanup

# Appends to each table as many records as are due at the rate since the start. A stop
# waits for the append under way, so no table is left half written.
feed() {
    trap 'exit 0' TERM
    local start written=0 due table
    start=$(now_ms)
    while :; do
        due=$((($(now_ms) - start) * rate / 1000))
        if [ "$due" -gt "$written" ]; then
            for table in 1 2 3; do "$writer" append "$db" "$table" $((due - written)) >/dev/null; done
            written=$due
        fi
        sleep 0.2
    done
}

demo_database "$work" "$writer" >/dev/null
db=$work/db
start_xvfb "$work" -screen 0 1024x768x24
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR=$work/runtime DBENGINE_CONFIG=$work/engine.ini QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!
feed &
feeder_pid=$!
start=$(now_ms)

fail() {
    echo "FAIL: $*"
    echo "--- VornChart's output:"
    cat "$work/app.log"
    exit 1
}
# CPU time (user and system) in ms from /proc/PID/stat, fields 14 and 15 counted after
# the name in parentheses.
cpu_ms() {
    local stat fields
    stat=$(<"/proc/$app_pid/stat")
    read -r -a fields <<<"${stat##*) }"
    echo $(((fields[11] + fields[12]) * 1000 / $(getconf CLK_TCK)))
}
boxes() { xdotool search --onlyvisible --name '^Vorn2002$' 2>/dev/null | wc -l || true; }
records() { od -An -tu4 -j6 -N4 "$db/TakipData.DB" | tr -d ' '; }

rss=()
fds=()
per_tick=()
printf '%6s %10s %5s %9s %10s %6s\n' minute "RSS (KiB)" fds "ms/tick" records boxes
last_cpu=0
last_ms=$start
for ((minute = 1; minute <= minutes; minute++)); do
    wait_ms=$((start + minute * 60000 - $(now_ms)))
    if [ "$wait_ms" -gt 0 ]; then
        sleep "$((wait_ms / 1000)).$(printf '%03d' $((wait_ms % 1000)))" &
        wait $!
    fi
    kill -0 "$app_pid" 2>/dev/null || fail "VornChart ended in minute $minute"
    kill -0 "$feeder_pid" 2>/dev/null || fail "the writer stopped in minute $minute"
    now=$(now_ms)
    cpu=$(cpu_ms)
    rss+=("$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status")")
    fds+=("$(find "/proc/$app_pid/fd" -mindepth 1 -maxdepth 1 | wc -l)")
    per_tick+=("$(awk -v c=$((cpu - last_cpu)) -v t=$((now - last_ms)) -v k=$tick_ms 'BEGIN { printf "%.3f", c / (t / k) }')")
    last_cpu=$cpu
    last_ms=$now
    shown=$(boxes)
    printf '%6d %10d %5d %9s %10d %6d\n' "$minute" "${rss[-1]}" "${fds[-1]}" "${per_tick[-1]}" "$(records)" "$shown"
    [ "$shown" -eq 0 ] || fail "an error box is on screen"
done

middle=$((minutes / 2))
verdict=$(awk -v rss_mid="${rss[middle - 1]}" -v rss_end="${rss[-1]}" -v fd_first="${fds[0]}" \
    -v fds="${fds[*]}" -v ticks="${per_tick[*]}" 'BEGIN {
    allowed = rss_mid / 10 > 4096 ? rss_mid / 10 : 4096
    if (rss_end - rss_mid > allowed)
        printf "memory grew by %d KiB in the second half (noise: %d KiB)\n", rss_end - rss_mid, allowed
    n = split(fds, fd, " ")
    for (i = 2; i <= n; i++)
        if (fd[i] > fd_first) { printf "descriptors grew from %d to %d by minute %d\n", fd_first, fd[i], i; break }
    # The first minute, with the start-up in it, is the warm-up.
    n = split(ticks, t, " ")
    split_at = 1 + int((n - 1) / 2)
    for (i = 2; i <= n; i++) { if (i <= split_at) first += t[i]; else second += t[i] }
    first /= split_at - 1; second /= n - split_at
    if (second > 1.5 * first && second - first > 0.5)
        printf "CPU per tick grew from %.3f ms to %.3f ms\n", first, second
    printf "summary: RSS %d -> %d KiB over the second half, descriptors %d, CPU per tick %.3f -> %.3f ms\n",
        rss_mid, rss_end, fd_first, first, second
}')
echo "$verdict"
if grep -qv '^summary:' <<<"$verdict"; then
    exit 1
fi
echo "the long run held: nothing grew beyond noise"
