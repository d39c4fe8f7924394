#!/usr/bin/env bash
# VornChart end to end on a SQLite file through unixODBC and SQLite's ODBC driver: the real
# program on a virtual X server, its alias naming the file. Another program replaces the
# file whole (a new one renamed over it): the labels show the new counts on the next tick.
# The file is deleted: -1 on every label without an error box, never the old counts. A
# file is back: its counts come, without a restart of VornChart.
#
# Usage: e2e_sqlite.sh VORNCHART PROBE
# Exits 77 (skipped) when the X tools, sqlite3 or SQLite's ODBC driver are not installed.
set -euo pipefail
app=$1
probe=$2

driver=$(ls /usr/lib/*/odbc/libsqlite3odbc.so 2>/dev/null | head -n 1 || true)
if ! command -v sqlite3 >/dev/null || [ -z "$driver" ]; then
    echo "SKIP: sqlite3 or SQLite's ODBC driver is not installed (scripts/bootstrap.sh installs them)"
    exit 77
fi
source "$(dirname "$0")/e2e_lib.sh"
start_screen

# A SQLite file at $1 whose three tables hold $2, $3 and $4 rows, made beside it and
# renamed over it, as a program that writes a file whole does.
write_file() {
    local made=$work/new.db table rows
    rm -f "$made"
    for table in TakipData:$2 TakipData2:$3 TakipData4:$4; do
        rows=${table#*:}
        sqlite3 "$made" "CREATE TABLE ${table%%:*} (id INTEGER PRIMARY KEY);
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
            INSERT INTO ${table%%:*} SELECT i FROM n WHERE $rows > 0;"
    done
    mv "$made" "$1"
}

step "a SQLite file with tables of 3, 5 and 8 rows"
file=$work/takip.db
write_file "$file" 3 5 8
printf '[Vorn2002]\nTYPE = ODBC\nODBC DRIVER = %s\nDATABASE NAME = %s\n' "$driver" "$file" >"$work/engine.ini"

DBENGINE_CONFIG="$work/engine.ini" QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1 &
app_pid=$!
expect_main_window

replace() { write_file "$file" 8 5 8; }
delete() { rm -f "$file"; }
restore() { write_file "$file" 8 5 8; }
follow_counts_through_a_pause replace "file is deleted" delete "file is back" restore "no-password-here"
[ -e "$work/new.db" ] && fail "a file was left beside the database"
echo "e2e sqlite passed"
