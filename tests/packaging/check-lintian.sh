#!/usr/bin/env bash
# Runs lintian over both packages as a Debian maintainer would, in its default run and in
# its pedantic one: neither may report an error, a warning or a pedantic tag. The packages
# may override a tag only with its reason: every override line in their lintian overrides
# has a comment just above it. Exits 77, which CTest counts as skipped, without lintian.
# Usage: check-lintian.sh <folder of the packages>
set -euo pipefail

folder=$1
if ! command -v lintian >/dev/null; then
    echo "skipped: lintian is not installed (scripts/bootstrap.sh installs it)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

for deb in "$folder"/dbengine_*.deb "$folder"/vornchart_*.deb; do
    name=${deb##*/}
    for run in default pedantic; do
        options=()
        [ "$run" = pedantic ] && options=(--pedantic)
        # Lintian tells root on standard error that it should not be run as root.
        lintian "${options[@]}" --fail-on none "$deb" >"$work/lintian.txt" 2>/dev/null
        if grep -E '^[EWP]: ' "$work/lintian.txt" >"$work/tags.txt"; then
            echo "$name, lintian's $run run:"
            cat "$work/tags.txt"
            failed=1
        fi
    done

    root="$work/${name%.deb}"
    dpkg-deb -x "$deb" "$root"
    for overrides in "$root"/usr/share/lintian/overrides/*; do
        [ -e "$overrides" ] || continue
        if ! awk 'NF && !/^#/ && previous !~ /^#/ { print FILENAME ":" FNR ": " $0; bad = 1 }
                  { previous = $0 } END { exit bad }' "$overrides"; then
            echo "$name: the override above has no reason in a comment before it"
            failed=1
        fi
    done
done
exit "$failed"
