#!/usr/bin/env bash
# VornChart end to end on a server alias: the real program on a virtual X server,
# watching three tables on a throwaway PostgreSQL cluster that another program writes
# to. The alias holds "USER NAME", so the login prompt comes first; the password is
# typed into it. Then the labels show the counts within two ticks, follow rows inserted
# elsewhere, show -1 without an error box while the server is stopped, and come back
# when it runs again, without a restart of VornChart.
#
# Usage: e2e_server.sh VORNCHART PROBE
# Exits 77 (skipped) when the X tools or the PostgreSQL server it needs are not installed.
set -euo pipefail
app=$1
probe=$2

if ! command -v pg_config >/dev/null || [ ! -x "$(pg_config --bindir)/initdb" ]; then
    echo "SKIP: the PostgreSQL server is not installed (scripts/bootstrap.sh installs it)"
    exit 77
fi
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/../../../scripts/pgcluster.sh"
extra_cleanup=pg_cluster_pause
start_screen

step "a PostgreSQL cluster on a socket in the test's folder, tables of 3, 5 and 8 rows"
pg_cluster_start "$work" || fail "the cluster did not start"
sql() { "$pg_bin/psql" -q -X -v ON_ERROR_STOP=1 -d vorn "$@"; }
password=$(pg_random_password)
pg_role_and_database clerk "$password" vorn || fail "cannot make the role and its database"
sql <<'SQL'
CREATE TABLE "TakipData" (id serial);
CREATE TABLE "TakipData2" (id serial);
CREATE TABLE "TakipData4" (id serial);
INSERT INTO "TakipData" SELECT FROM generate_series(1, 3);
INSERT INTO "TakipData2" SELECT FROM generate_series(1, 5);
INSERT INTO "TakipData4" SELECT FROM generate_series(1, 8);
GRANT SELECT ON ALL TABLES IN SCHEMA public TO clerk;
SQL
pg_alias "$work/engine.ini" clerk vorn

# VornChart gets nothing of libpq's environment: the alias alone says where to go.
env -u PGHOST -u PGPORT -u PGUSER -u PGDATABASE DBENGINE_CONFIG="$work/engine.ini" QT_QPA_PLATFORM=xcb \
    "$app" >"$work/app.log" 2>&1 &
app_pid=$!

log_in_at_prompt "$password"

insert_five() { sql -c 'INSERT INTO "TakipData" SELECT FROM generate_series(1, 5)'; }
resume() { pg_cluster_resume || fail "the cluster did not start again"; }
follow_counts_through_a_pause insert_five stops pg_cluster_pause "runs again" resume "$password"
echo "e2e server passed"
