# Sourced by the window benchmarks in place of session.sh, for a Wayland desktop: a
# headless weston in a private runtime folder, and the same demo database with an engine
# configuration of its own ($work/db, $work/engine.ini). Weston draws no frames, so the
# monitor draws its own and the bare window Qt's. Needs $writer; sets $work and
# WAYLAND_DISPLAY, and ends every pid added to `pids` when the script ends.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=wayland
unset DISPLAY
private_runtime vorn-bench
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        if kill -TERM "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
on_exit cleanup
export WAYLAND_DISPLAY=vorn-bench-$$
if ! start_weston "$work" "$WAYLAND_DISPLAY" "$work/weston.log" --backend=headless-backend.so --width=1024 \
    --height=768; then
    pids+=($weston_pid)
    cat "$work/weston.log" >&2
    exit 1
fi
pids+=($weston_pid)

mkdir "$work/db"
printf '[Vorn2002]\nTYPE = STANDARD\nPATH = %s\nDEFAULT DRIVER = PARADOX\n' "$work/db" >"$work/engine.ini"
"$writer" create "$work/db" >/dev/null
# Counts above 0, as in real use: a gauge ignores a largest count of 0.
"$writer" append "$work/db" 1 120 >/dev/null
"$writer" append "$work/db" 2 45 >/dev/null
"$writer" append "$work/db" 3 20 >/dev/null
