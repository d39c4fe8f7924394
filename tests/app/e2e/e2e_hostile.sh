#!/usr/bin/env bash
# VornChart end to end against a server that answers wrong: the real program on a virtual
# X server, its alias pointing at a fake PostgreSQL server of the test's own.
#   refusing_look_ups  the server refuses every table's look-up with an error of terminal
#                      controls and a thousand lines: the error box fits on the screen and
#                      is dismissed with Return, the monitor goes on, and nothing the server
#                      sent reaches VornChart's output raw
#   flooding           thousands of notices of terminal controls come before every answer:
#                      the labels show 3, 5 and 7, no box, and VornChart's output stays short
#                      and clean
#   cleartext          the alias names no SSL MODE and the server declines TLS, then asks for
#                      the password in clear text: the password typed into the login prompt
#                      never reaches it, the refusal comes in a box, and the monitor goes on
#   silent             the server finds every table and never answers a count, under a
#                      COUNT TIMEOUT of ten minutes: the window comes up, shows -1 on every
#                      label without an error box while it goes on ticking, and closes at
#                      once, its process ending with exit code 0
#
# Usage: e2e_hostile.sh CASE VORNCHART PROBE FAKE_SERVER
# Exits 77 (skipped) when the X tools it needs are not installed.
set -euo pipefail
case=$1
app=$2
probe=$3
fake=$4

source "$(dirname "$0")/e2e_lib.sh"
server_pid=
stop_server() { stop $server_pid; }
extra_cleanup=stop_server
start_screen

step "a fake server, $case, on a free port"
mkfifo "$work/port"
"$fake" "${case//_/-}" >"$work/port" 2>"$work/server.log" &
server_pid=$!
read -r -t 10 port <"$work/port" || fail "the fake server did not start: $(cat "$work/server.log")"
cat >"$work/engine.ini" <<INI
[Vorn2002]
TYPE = POSTGRESQL
SERVER NAME = 127.0.0.1
PORT = $port
DATABASE NAME = vorn
SSL MODE = disable
CONNECT TIMEOUT = 5
INI
if [ "$case" = silent ]; then
    echo "COUNT TIMEOUT = 600000" >>"$work/engine.ini"
fi
if [ "$case" = cleartext ]; then
    sed -i '/^SSL MODE/d' "$work/engine.ini"
    echo "USER NAME = clerk" >>"$work/engine.ini"
fi

env -u PGHOST -u PGPORT -u PGUSER -u PGDATABASE -u PGOPTIONS -u PGAPPNAME DBENGINE_CONFIG="$work/engine.ini" \
    QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!

# What VornChart wrote holds no byte that a terminal acts on (C0 but tab, newline and
# carriage return, DEL, the C1 controls) and stays under a few kilobytes.
expect_clean_output() {
    local size
    size=$(stat -c %s "$work/app.log")
    [ "$size" -lt 16384 ] || fail "VornChart wrote $size bytes"
    if LC_ALL=C grep -qaP '[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]|\xc2[\x80-\x9f]' "$work/app.log"; then
        fail "VornChart's output holds terminal controls: $(od -c "$work/app.log" | head -20)"
    fi
}

if [ "$case" = cleartext ]; then
    step "the login prompt comes up; the password is typed into it"
    prompt=$(timeout 20 xdotool search --sync --onlyvisible --name '^Database Login$' | head -n 1) ||
        fail "no login prompt appeared"
    focus "$prompt"
    password=Quiet-Harbour-5183
    xdotool type --delay 20 "$password"
    xdotool key --clearmodifiers Return

    step "the refused open is reported in a box, which is dismissed with Return"
    box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorn2002$' | head -n 1) ||
        fail "no error box titled Vorn2002 appeared"
    dismiss_box "$box"

    step "the monitor goes on without its database; close the window through its reports"
    win=$(main_window) || fail "the monitor window did not appear"
    close_through_boxes
    expect_clean_output
    grep -qF "$password" "$work/app.log" && fail "VornChart's output holds the password"

    step "the server received no password, in clear text or otherwise"
    stop $server_pid
    server_pid=
    grep -q '^connections: ' "$work/server.log" || fail "the fake server did not say what it received"
    if grep -q '^password message:' "$work/server.log"; then
        fail "the server received a password message: $(cat "$work/server.log")"
    fi
    echo "e2e hostile $case passed"
    exit 0
fi

if [ "$case" = refusing_look_ups ]; then
    step "the failed open is reported in a box that fits on the 1024 x 768 screen"
    box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorn2002$' | head -n 1) ||
        fail "no error box titled Vorn2002 appeared"
    read -r width height < <(xwininfo -id "$box" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
    [ "$width" -le 1024 ] && [ "$height" -le 768 ] || fail "the error box is $width x $height"
    dismiss_box "$box"
    alive || fail "VornChart ended after the error box"

    step "two ticks later it still runs, and its output is clean"
    for _ in 1 2 3 4 5 6; do
        for box in $(boxes); do press "$box" Return; done
        sleep 0.5
    done
    alive || fail "VornChart ended"
    win=$(main_window) || fail "the monitor window did not appear"
    expect_clean_output

    step "dismiss the reports and close the window"
    close_through_boxes
    echo "e2e hostile $case passed"
    exit 0
fi

step "the monitor window comes up with its title"
expect_main_window

if [ "$case" = silent ]; then
    step "-1 on every label, no error box, over two ticks"
    minus_ones() { showing - - - && same_text; }
    wait_labels "showing -1, -1, -1" minus_ones
    sleep 3
    wait_labels "still showing -1, -1, -1" minus_ones
    expect_clean_output

    step "close the window while the server holds its answer: the process ends at once, exit code 0"
    close_main_window
    expect_exit_zero 15
    echo "e2e hostile $case passed"
    exit 0
fi

step "the labels show 3, 5 and 7 through the flood: three different texts"
wait_labels "showing 3, 5, 7" all_different
sleep 3
wait_labels "still showing 3, 5, 7" all_different
expect_clean_output

step "close the window: the process ends with exit code 0"
close_main_window
expect_exit_zero 15
echo "e2e hostile $case passed"
