#!/usr/bin/env bash
# VornChart end to end on tables of a share that another machine writes: the real program
# on a virtual X server, its alias naming the share's client side, the demo writer
# appending on the server's side. The share is the test share in user space whose client
# keeps file pages from open to open (as a client holding a lease does), or a real SMB
# share: smbd on 127.0.0.1:445 mounted through smbnetfs. Each append is shown within a
# tick, although the window holds its tables open from start to end. In the case
# blocked, the test share stops answering under the running window: every label falls to
# -1 within two ticks while the window goes on ticking, the counts come back by
# themselves when the share is released, and a close while it is blocked again ends the
# run at once.
#
# Usage: e2e_share.sh test_share|blocked|smb VORNCHART WRITER PROBE HELPER
#   HELPER is vorn-test-share for test_share and blocked, vorn-test-smb for smb (whose
#   commands the test share's program sends too).
# Exits 77 (skipped) when the X tools, /dev/fuse or (for smb) root are missing.
set -euo pipefail
case=$1
app=$2
writer=$3
probe=$4
helper=$5

if [ ! -w /dev/fuse ]; then
    echo "SKIP: /dev/fuse is not there or not usable"
    exit 77
fi
if [ "$case" = smb ] && [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: an SMB share on port 445 needs root"
    exit 77
fi
source "$(dirname "$0")/e2e_lib.sh"
tell=$(dirname "$helper")/vorn-test-share
share_pid=
stop_share() { stop $share_pid; }
extra_cleanup=stop_share
start_screen

server=$work/server
mkdir "$server"
if [ "$case" = smb ]; then
    step "smbd shares the server's folder on 127.0.0.1:445, smbnetfs mounts it"
    "$helper" "$server" "$work/smb" "$work/share.sock" >"$work/share.log" 2>&1 &
else
    step "the test share mounts the server's folder, its client keeping pages from open to open"
    mkdir "$work/client"
    "$helper" serve "$server" "$work/client" "$work/share.sock" kept >"$work/share.log" 2>&1 &
fi
share_pid=$!
deadline=$((SECONDS + 60))
until "$tell" tell "$work/share.sock" ping >/dev/null 2>&1; do
    kill -0 "$share_pid" 2>/dev/null || fail "the share did not come up: $(cat "$work/share.log")"
    [ $SECONDS -lt $deadline ] || fail "the share did not come up within a minute"
    sleep 0.1
done
if [ "$case" = smb ]; then
    client=$("$tell" tell "$work/share.sock" path | sed 's/^ok //')
else
    client=$work/client
fi

"$writer" create "$server" >/dev/null
cat >"$work/engine.ini" <<INI
[Vorn2002]
TYPE = STANDARD
PATH = $client
INI
DBENGINE_CONFIG=$work/engine.ini QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!

step "the monitor window comes up, all tables empty: the three labels show the same text"
expect_main_window
wait_labels "equal" same_text
zero=${m[1]}

# One tick and the time to draw it: an append is counted at the next tick.
wait_ms=3000
step "seven records appended on the server's side: the first label changes within a tick"
"$writer" append "$server" 1 7 >/dev/null
wait_labels "showing 7, 0, 0" showing "!$zero" "=$zero" "=$zero"
seven=${m[1]}

step "five more, still within the first block: it changes again within a tick"
"$writer" append "$server" 1 5 >/dev/null
wait_labels "showing 12, 0, 0" showing "!$seven" "=$zero" "=$zero"

step "a hundred to the third table, which grows by a block"
"$writer" append "$server" 3 100 >/dev/null
wait_labels "showing 12, 0, 100" showing "!$seven" "=$zero" "!$zero"

if [ "$case" = blocked ]; then
    share() { "$tell" tell "$work/share.sock" "$@" >/dev/null; }
    twelve=${m[1]}
    hundred=${m[3]}
    minus_ones() { same_text && showing "!$twelve" "!$zero" "!$hundred"; }

    step "the share stops answering: -1 on every label within two ticks, no error box"
    share block
    wait_labels "showing -1, -1, -1" minus_ones
    minus_one=${m[1]}
    step "the window goes on ticking while the share holds it: still -1 three seconds on"
    sleep 3
    wait_labels "still showing -1, -1, -1" minus_ones

    step "three records appended on the server's side, the share released: the counts come back"
    "$writer" append "$server" 2 3 >/dev/null
    share release
    wait_ms=7500
    wait_labels "showing 12, 3, 100" showing "=$twelve" "!$minus_one" "=$hundred"
    [ "${m[2]}" != "$zero" ] || fail "the second label still shows 0"

    step "the share stops answering again, and the window is closed: the run ends at once"
    share block
    wait_ms=4500
    wait_labels "showing -1, -1, -1 again" minus_ones
    close_main_window
    expect_exit_zero 15
    share release
    echo "e2e share $case passed"
    exit 0
fi

step "close the window: the process ends with exit code 0"
close_main_window
expect_exit_zero 15
echo "e2e share $case passed"
