#!/usr/bin/env bash
# Checks that the programs in Debian packages carry Debian's hardening, as readelf shows it
# in the installed, stripped files: position-independent executables, relocations made
# read-only after they are all resolved at start (GNU_RELRO and BIND_NOW), the stack
# protector (__stack_chk_fail) and, where the build was fortified, glibc's checked
# functions (__*_chk, such as __snprintf_chk).
# Usage: check-hardening.sh <fortified: 1 or 0> <package.deb>...
set -euo pipefail

fortified=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
programs=0

for deb in "$@"; do
    root="$work/$(basename "$deb" .deb)"
    dpkg-deb -x "$deb" "$root"
    for program in "$root"/usr/bin/*; do
        name="${deb##*/}: ${program#"$root"/}"
        programs=$((programs + 1))
        readelf -h -W "$program" >"$work/header.txt"
        readelf -d -W "$program" >"$work/dynamic.txt"
        readelf -l -W "$program" >"$work/segments.txt"
        readelf --dyn-syms -W "$program" | awk '{ print $8 }' | sed 's/@.*//' | sort -u >"$work/symbols.txt"

        grep -q -E 'Type: +DYN' "$work/header.txt" && grep -q -E 'FLAGS_1.*\bPIE\b' "$work/dynamic.txt" ||
            { echo "$name: not a position-independent executable"; failed=1; }
        grep -q -E '\bGNU_RELRO\b' "$work/segments.txt" ||
            { echo "$name: no read-only relocations (GNU_RELRO)"; failed=1; }
        grep -q -E '\(FLAGS\).*\bBIND_NOW\b' "$work/dynamic.txt" ||
            { echo "$name: symbols are bound lazily (no BIND_NOW)"; failed=1; }
        grep -q -x '__stack_chk_fail' "$work/symbols.txt" ||
            { echo "$name: no stack protector (__stack_chk_fail)"; failed=1; }
        if [ "$fortified" = 1 ] && ! grep -v -x '__stack_chk_fail' "$work/symbols.txt" | grep -q -E '^__.+_chk$'; then
            echo "$name: no checked function of _FORTIFY_SOURCE (__*_chk)"
            failed=1
        fi
    done
done
if [ "$programs" -eq 0 ]; then
    echo "no program in $*"
    failed=1
fi
exit "$failed"
