# Sourced by the scripts and the end-to-end checks: one cleanup however a script ends,
# a virtual X server that only the script's own programs can reach, a demo database.

# Runs the command CLEANUP once when the script ends: at its end, on an error, or on HUP,
# INT or TERM, after which the script exits with 128 + the signal's number, as a shell
# killed by it would. Signals are ignored while the cleanup runs, so that it completes.
#   on_exit CLEANUP
on_exit() {
    trap "trap '' HUP INT TERM; $1" EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# Ends each process of the list with TERM and waits for it; empty ones are skipped.
#   stop [PID...]
stop() {
    local pid
    for pid in "$@"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# Waits up to 30 s for the NAME server that runs as PID to answer the command PROBE, and
# gives up early when the server ends; then says so with the last lines of LOG and returns 1.
#   await_server NAME PID LOG PROBE...
await_server() {
    local name=$1 pid=$2 log=$3 try
    shift 3
    for try in $(seq 300); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "the $name server did not start: $(tail -n 5 "$log")" >&2
    return 1
}

# Starts Xvfb in the private folder DIR, on a display it chooses itself, and sets DISPLAY,
# XAUTHORITY and xvfb_pid. The server admits only clients that show the random cookie
# in DIR/xauthority, so other local users cannot watch the screen or read the keys
# typed into it. The cookie's entry (MIT-MAGIC-COOKIE-1, in hex) leaves host and display
# open (family ffff, no display number), so it is written before the server chooses its number.
# The server runs in a session of its own: a Ctrl-C, which the terminal sends to the whole
# process group, is meant for the programs on the screen and must not take the screen away
# from under them; the script's cleanup ends the server after them.
#   start_xvfb DIR [XVFB_OPTION...]
start_xvfb() {
    local dir=$1 display
    shift
    export XAUTHORITY=$dir/xauthority
    (umask 077 && : >"$XAUTHORITY")
    printf 'ffff 0000  0000  0012 %s 0010 %s\n' 4d49542d4d414749432d434f4f4b49452d31 "$(mcookie)" |
        xauth -q -f "$XAUTHORITY" nmerge -
    mkfifo "$dir/display"
    setsid Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp "$@" 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    if ! read -r -t 30 display <"$dir/display"; then
        echo "the virtual X server did not start: $(cat "$dir/xvfb.log")" >&2
        return 1
    fi
    export DISPLAY=:$display
}

# Makes a demo database in DIR/db with the demo writer WRITER, and the engine
# configuration DIR/engine.ini in which the alias "Vorn2002" names it.
#   demo_database DIR WRITER
demo_database() {
    mkdir "$1/db"
    cat >"$1/engine.ini" <<INI
[Vorn2002]
TYPE = STANDARD
PATH = $1/db
DEFAULT DRIVER = PARADOX
INI
    "$2" create "$1/db"
}

# Milliseconds since the epoch; whole seconds are too coarse for a deadline of ticks.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# Starts weston with WESTON_OPTION... on the socket SOCKET of the runtime folder
# XDG_RUNTIME_DIR, with its home and configuration in DIR and its output in LOG, and waits
# up to 20 s until it listens; sets weston_pid. Says why and returns 1 when weston ends
# first or does not come up.
#   start_weston DIR SOCKET LOG [WESTON_OPTION...]
start_weston() {
    local dir=$1 socket=$2 log=$3 deadline=$((SECONDS + 20))
    shift 3
    HOME=$dir XDG_CONFIG_HOME=$dir/config weston --socket="$socket" --idle-time=0 "$@" >"$log" 2>&1 &
    weston_pid=$!
    until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
        if ! kill -0 "$weston_pid" 2>/dev/null; then
            echo "weston ended before it was up" >&2
            return 1
        fi
        if [ $SECONDS -ge $deadline ]; then
            echo "weston did not come up" >&2
            return 1
        fi
        sleep 0.05
    done
}

# Exits 77, the tests' "skipped", naming the first TOOL that is not installed; the name
# qt6-wayland stands for Qt's Wayland platform plugin.
#   skip_without TOOL...
skip_without() {
    local tool
    for tool in "$@"; do
        if [ "$tool" = qt6-wayland ]; then
            if ! ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
                echo "SKIP: Qt's Wayland plugin is not installed (scripts/bootstrap.sh installs qt6-wayland)"
                exit 77
            fi
        elif ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/bootstrap.sh installs it)"
            exit 77
        fi
    done
}

# Makes the script's work folder under /tmp, named after NAME, in `work`, and in it a
# runtime folder that only the script's own programs use, exported as XDG_RUNTIME_DIR.
#   private_runtime NAME
private_runtime() {
    work=$(mktemp -d "/tmp/$1.XXXXXX")
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Prints the last 20 lines of each LOG that is not empty, without the requests and
# events that libwayland's debugging adds, to standard error.
#   show_logs LOG...
show_logs() {
    local log
    for log in "$@"; do
        if [ -s "$log" ]; then
            echo "--- $(basename "$log"):" >&2
            grep -v '^\[[0-9. ]*\] *\(->\|[a-z_0-9]*@\)' "$log" | tail -n 20 >&2
        fi
    done
}
