#!/usr/bin/env bash
# Runs VornChart on a demo database that another program keeps filling.
#
# Installs what is missing, builds, then sets up a private demo database in a temporary
# folder with an engine configuration of its own (the alias "Vorn2002" points there),
# starts the demo writer, which appends to the three tables at different rates, and
# runs VornChart until its window is closed. Then the writer is stopped and the folder
# removed. Nothing of the user's own configuration is read or changed: the engine
# configuration is handed to VornChart alone, through DBENGINE_CONFIG.
#
# With --server the tables live on a throwaway PostgreSQL server instead: a cluster in
# the demo's folder, reached only through a Unix socket there, with a demo role whose
# fresh random password is printed here for the login prompt. A writer inserts rows into
# the three tables at different rates; the cluster goes with the folder.
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) VornChart runs on a
# virtual X server, invisibly, until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
source scripts/pgcluster.sh

server=
case "${1:-}" in
"") ;;
--server) server=1 ;;
*)
    echo "usage: scripts/demo.sh [--server]" >&2
    exit 2
    ;;
esac

scripts/bootstrap.sh
cmake --preset default
cmake --build --preset default

app=build/src/app/VornChart
writer=build/tools/vorn-demo-writer
for program in "$app" "$writer"; do
    if [ ! -x "$program" ]; then
        echo "demo.sh: $program was not built" >&2
        exit 1
    fi
done

demo=$(mktemp -d -t vornchart-demo.XXXXXX)
writer_pid=
app_pid=
xvfb_pid=
cleanup() {
    stop "$app_pid"
    if [ -n "$writer_pid" ]; then
        # The writer ends with 0 on a stop signal; anything else is a failure worth showing.
        kill -TERM "$writer_pid" 2>/dev/null || true
        local status=0
        wait "$writer_pid" 2>/dev/null || status=$?
        if [ "$status" -ne 0 ]; then
            echo "demo.sh: the demo writer failed ($status):" >&2
            tail -n 3 "$demo/writer.log" >&2
        fi
    fi
    stop "$xvfb_pid"
    pg_cluster_pause
    rm -rf "$demo"
}
on_exit cleanup

# Inserts into the three server tables: a row into the first every 0.5 s, into the
# second every 1 s and into the third every 1.5 s, each round on a connection of its own
# so that the server's statistics follow at once. psql runs in a session of its own, so
# that the Ctrl-C that ends the demo does not cancel an insert and count as a failure.
server_writer() {
    local round=0
    # A stop signal is how the demo ends the writer, not a failure; a Ctrl-C is for the
    # whole demo, whose cleanup then stops the writer.
    trap 'exit 0' TERM
    trap '' INT
    while :; do
        round=$((round + 1))
        {
            echo 'INSERT INTO "TakipData" DEFAULT VALUES;'
            [ $((round % 2)) -ne 0 ] || echo 'INSERT INTO "TakipData2" DEFAULT VALUES;'
            [ $((round % 3)) -ne 0 ] || echo 'INSERT INTO "TakipData4" DEFAULT VALUES;'
        } | setsid "$pg_bin/psql" -q -X -v ON_ERROR_STOP=1 -d vorn
        sleep 0.5
    done
}

if [ -n "$server" ]; then
    pg_cluster_start "$demo"
    password=$(pg_random_password)
    pg_role_and_database demo "$password" vorn
    "$pg_bin/psql" -q -X -v ON_ERROR_STOP=1 -d vorn <<'SQL'
CREATE TABLE "TakipData" (id bigserial PRIMARY KEY, at timestamptz DEFAULT now());
CREATE TABLE "TakipData2" (LIKE "TakipData" INCLUDING ALL);
CREATE TABLE "TakipData4" (LIKE "TakipData" INCLUDING ALL);
GRANT SELECT ON ALL TABLES IN SCHEMA public TO demo;
SQL
    pg_alias "$demo/engine.ini" demo vorn
    server_writer >"$demo/writer.log" 2>&1 &
    writer_pid=$!
    echo "Demo server: a PostgreSQL cluster in $pg_host, on its Unix socket only (removed when the demo ends)"
    echo "The writer inserts into TakipData, TakipData2 and TakipData4."
    echo "Log in as demo with the password: $password"
else
    demo_database "$demo" "$writer"
    "$writer" run "$demo/db" >"$demo/writer.log" 2>&1 &
    writer_pid=$!
    echo "Demo database: $demo/db (removed when the demo ends)"
    echo "The demo writer appends to TakipData.DB, TakipData2.DB and TakipData4.DB."
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    start_xvfb "$demo" -screen 0 1024x768x24
    echo "No display found: VornChart runs on a virtual X server ($DISPLAY) and is not visible."
    echo "Press Ctrl-C to end the demo."
else
    echo "Close VornChart's window to end the demo."
fi

# Qt wants a private runtime folder; where the session has none, it gets one inside the
# demo's folder rather than a shared one under /tmp.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$demo/runtime"
    export XDG_RUNTIME_DIR=$demo/runtime
fi

# VornChart runs as a child that the script waits for, so that Ctrl-C or a TERM sent to
# the script ends the demo at once and the cleanup above still runs.
DBENGINE_CONFIG=$demo/engine.ini "$app" &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=
exit "$status"
