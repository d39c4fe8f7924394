#!/usr/bin/env bash
# The demo writer as a program: its commands, exit codes and clean stop on a signal,
# checked against the record count in each table's header (LE32 at offset 6).
# Usage: writer_cli.sh WRITER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/common.sh"
writer=$1
dir=$(mktemp -d /tmp/vorn-writer-cli.XXXXXX)
writer_pid=
cleanup() {
    if [ -n "$writer_pid" ]; then kill -TERM "$writer_pid" 2>/dev/null || true; fi
    rm -rf "$dir"
}
on_exit cleanup

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
header_count() { od -An -tu4 -j6 -N4 "$dir/$1" | tr -d ' '; }
expect_exit() {
    local want=$1
    shift
    local got=0
    "$writer" "$@" >/dev/null 2>&1 || got=$?
    [ "$got" -eq "$want" ] || fail "'$*' exited $got, expected $want"
}

"$writer" create "$dir"
for t in TakipData.DB TakipData2.DB TakipData4.DB; do
    [ "$(header_count $t)" = 0 ] || fail "$t not empty after create"
done

# Rows: arguments of one append, then the expected "TABLE COUNT" line.
while read -r table n expected; do
    out=$("$writer" append "$dir" "$table" "$n")
    [ "$out" = "$expected" ] || fail "append $table $n printed '$out', expected '$expected'"
done <<'EOF'
1 5 TakipData.DB 5
TakipData.DB 2 TakipData.DB 7
2 80 TakipData2.DB 80
TakipData4.DB 1 TakipData4.DB 1
EOF
[ "$(header_count TakipData.DB)" = 7 ] || fail "header of TakipData.DB: $(header_count TakipData.DB)"
[ "$(header_count TakipData2.DB)" = 80 ] || fail "header of TakipData2.DB: $(header_count TakipData2.DB)"
[ "$("$writer" count "$dir" 2)" = "TakipData2.DB 80" ] || fail "count of table 2"
[ "$("$writer" count "$dir" | wc -l)" = 3 ] || fail "count of all tables"

# Bad input: usage errors exit 2, failures exit 1, and nothing is written.
expect_exit 2
expect_exit 2 append "$dir" 4 1
expect_exit 2 append "$dir" ../TakipData.DB 1
expect_exit 2 append "$dir" 1 0
expect_exit 2 append "$dir" 1 12x
expect_exit 2 frobnicate "$dir"
expect_exit 1 append "$dir/none" 1 1
expect_exit 1 create "$dir"
expect_exit 1 run "$dir/none"
[ "$(header_count TakipData.DB)" = 7 ] || fail "a refused command changed TakipData.DB"
mkdir "$dir/empty"
expect_exit 1 run "$dir/empty"
# create makes no table when one of them exists already.
mkdir "$dir/partial"
"$writer" create "$dir/empty" && cp "$dir/empty/TakipData2.DB" "$dir/partial/"
expect_exit 1 create "$dir/partial"
[ "$(ls "$dir/partial")" = TakipData2.DB ] || fail "create made tables beside an existing one: $(ls "$dir/partial")"

# run: every reported count is already in the file's header when it is printed, and
# either stop signal ends the program with 0 between bursts.
fifo=$dir/reports
mkfifo "$fifo"
for signal in TERM INT; do
    "$writer" run "$dir" >"$fifo" &
    writer_pid=$!
    exec 3<"$fifo"
    declare -A seen=()
    while [ ${#seen[@]} -lt 3 ] && read -r -t 20 table count <&3; do
        on_disk=$(header_count "$table")
        [ "$on_disk" -ge "$count" ] || fail "run reported $table $count, header holds $on_disk"
        seen[$table]=1
    done
    [ ${#seen[@]} -eq 3 ] || fail "run did not write to all three tables"
    unset seen
    kill -s "$signal" "$writer_pid"
    status=0
    wait "$writer_pid" || status=$?
    writer_pid=
    exec 3<&-
    [ "$status" -eq 0 ] || fail "run exited $status after SIG$signal"
done

final=$("$writer" count "$dir" 1)
[ "${final#TakipData.DB }" = "$(header_count TakipData.DB)" ] || fail "pxlib and header disagree: $final"

[ "$failures" -eq 0 ] && echo "all writer checks passed"
exit $((failures > 0))
