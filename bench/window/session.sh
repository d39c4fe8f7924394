# Sourced by the window benchmarks: a private virtual X server with its own cookie,
# openbox managing it, and a demo database with an engine configuration of its own
# ($work/db, $work/engine.ini). Needs $writer; sets $work, DISPLAY and XAUTHORITY, and
# ends every pid added to `pids` when the script ends.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
private_runtime vorn-bench
pids=()
cleanup() {
    local pid
    # A pid already ended and waited for is skipped: bash would complain of the wait.
    for pid in "${pids[@]}" ${xvfb_pid:-}; do
        if kill -TERM "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
on_exit cleanup
start_xvfb "$work" -screen 0 1024x768x24 -noreset

# openbox runs its --startup command once it manages the screen; the command reports
# through a pipe, so the wait ends the moment the window manager is ready.
mkfifo "$work/wm"
printf '#!/bin/sh\necho ready >"%s"\n' "$work/wm" >"$work/wm-ready"
chmod +x "$work/wm-ready"
openbox --sm-disable --startup "$work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
read -r -t 30 _ <"$work/wm"

mkdir "$work/db"
printf '[Vorn2002]\nTYPE = STANDARD\nPATH = %s\nDEFAULT DRIVER = PARADOX\n' "$work/db" >"$work/engine.ini"
"$writer" create "$work/db" >/dev/null
# Counts above 0, as in real use: a gauge ignores a largest count of 0.
"$writer" append "$work/db" 1 120 >/dev/null
"$writer" append "$work/db" 2 45 >/dev/null
"$writer" append "$work/db" 3 20 >/dev/null
