#!/usr/bin/env bash
# VornChart end to end on an ODBC alias: the real program on a virtual X server, watching
# three tables on a throwaway MariaDB server through unixODBC and MariaDB's ODBC driver.
# The alias holds "USER NAME", so the login prompt comes first; the password is typed
# into it. Then the labels show the counts within two ticks, follow rows inserted
# elsewhere, show -1 without an error box while the server is frozen (SIGSTOP), and
# come back when it goes on, without a restart of VornChart.
#
# Usage: e2e_odbc.sh VORNCHART PROBE
# Exits 77 (skipped) when the X tools, the MariaDB server or its ODBC driver are not installed.
set -euo pipefail
app=$1
probe=$2

if ! command -v mariadb-install-db >/dev/null || ! ls /usr/lib/*/odbc/libmaodbc.so >/dev/null 2>&1; then
    echo "SKIP: the MariaDB server or its ODBC driver is not installed (scripts/bootstrap.sh installs them)"
    exit 77
fi
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/../../../scripts/mariadb.sh"
extra_cleanup=my_server_pause
start_screen

step "a MariaDB server on a socket in the test's folder, tables of 3, 5 and 8 rows"
my_server_start "$work" || fail "the server did not start"
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
my_sql <<SQL
CREATE DATABASE vorn;
CREATE USER 'clerk'@'localhost' IDENTIFIED BY '$password';
GRANT SELECT ON vorn.* TO 'clerk'@'localhost';
CREATE TABLE vorn.TakipData (id INTEGER PRIMARY KEY);
CREATE TABLE vorn.TakipData2 (id INTEGER PRIMARY KEY);
CREATE TABLE vorn.TakipData4 (id INTEGER PRIMARY KEY);
INSERT INTO vorn.TakipData SELECT seq FROM vorn.seq_1_to_3;
INSERT INTO vorn.TakipData2 SELECT seq FROM vorn.seq_1_to_5;
INSERT INTO vorn.TakipData4 SELECT seq FROM vorn.seq_1_to_8;
SQL
printf '[Vorn2002]\nTYPE = ODBC\nODBC DSN = vorn\nDATABASE NAME = vorn\nUSER NAME = clerk\n' >"$work/engine.ini"

DBENGINE_CONFIG="$work/engine.ini" QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!

log_in_at_prompt "$password"

insert_five() { my_sql -e 'INSERT INTO vorn.TakipData SELECT seq FROM vorn.seq_101_to_105'; }
freeze() { kill -STOP "$my_pid"; }
go_on() { kill -CONT "$my_pid"; }
follow_counts_through_a_pause insert_five "is frozen" freeze "goes on" go_on "$password"
echo "e2e odbc passed"
