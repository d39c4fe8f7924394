#!/usr/bin/env bash
# Runs clang-tidy, as .clang-tidy configures it, over the sources of src/ and tools/ with
# the compile commands of a build (build/ unless named), and prints each finding once.
#   scripts/tidy.sh [BUILD_DIR]      (JOBS=n runs n at a time instead of one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
build=${1:-build}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy.sh: no $build/compile_commands.json; build first (cmake --preset default)" >&2
    exit 2
fi
tidy=$(command -v clang-tidy || command -v clang-tidy-14) || {
    echo "tidy.sh: clang-tidy is not installed" >&2
    exit 2
}

out=$(mktemp -d -t vorn-tidy.XXXXXX)
on_exit 'rm -rf "$out"'

# Each run writes a file of its own, so that parallel runs never mix their lines. The
# build's compiler is GCC; clang-tidy need not know each of its warning options.
status=0
find src tools -name '*.cpp' -print0 | sort -z |
    OUT=$out xargs -0 -n 4 -P "${JOBS:-$(nproc)}" sh -c '"$0" "$@" >"$(mktemp -p "$OUT")" 2>&1' \
        "$tidy" -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option || status=$?
output=$(cat "$out"/*)
# A header's findings come once for every source that includes it.
findings=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' <<<"$output" | sed "s|^$PWD/||" | sort -u || true)
if [ "$status" -ne 0 ]; then
    echo "${findings:-$output}"
    echo "tidy.sh: clang-tidy failed${findings:+ with $(wc -l <<<"$findings") finding(s)}" >&2
    exit 1
fi
echo "tidy.sh: no findings"
