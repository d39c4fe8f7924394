#!/usr/bin/env bash
# Builds the packages twice from copies of the sources, as a plain `cmake -S . -B build`
# does it with no preset and no SOURCE_DATE_EPOCH, and checks that the two builds give the
# same bytes. The second build differs from the first wherever a build may differ without
# a change of sources: the folder it lies in, the umask, the time zone, the language and
# the number of jobs. The first build's programs are then checked for Debian's hardening,
# which a build without a preset carries too.
# Usage: check-reproducible.sh <source folder> <check-hardening.sh>
set -euo pipefail

sources=$1
check_hardening=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Builds a copy of the sources in the folder given, its packages landing in <folder>/debs.
build_copy() {
    local copy=$1 jobs=$2
    mkdir -p "$copy"
    tar -C "$sources" --exclude='./build*' --exclude=./.git --exclude=./.cache -cf - . | tar -C "$copy" -xf -
    if ! { cmake -S "$copy" -B "$copy/build" -G Ninja -DBUILD_TESTING=OFF &&
           cmake --build "$copy/build" --parallel "$jobs" &&
           cpack --config "$copy/build/CPackConfig.cmake" -G DEB -B "$copy/cpack"; } >"$copy.log" 2>&1; then
        echo "the build in $copy failed:"
        tail -n 40 "$copy.log"
        exit 1
    fi
    mkdir -p "$copy/debs"
    mv "$copy"/cpack/*.deb "$copy/debs/"
}

first="$work/a/vornchart"
second="$work/second-build-folder/deeper/vornchart-1.0.0"
unset SOURCE_DATE_EPOCH
(umask 022 && export TZ=UTC0 LC_ALL=C.UTF-8 && build_copy "$first" 4)
(umask 002 && export TZ=XST-14 LC_ALL=C && build_copy "$second" 2)

failed=0
(cd "$first/debs" && ls) >"$work/first.txt"
(cd "$second/debs" && ls) >"$work/second.txt"
if ! diff "$work/first.txt" "$work/second.txt"; then
    echo "the two builds made different packages"
    failed=1
fi
while read -r deb; do
    [ -f "$second/debs/$deb" ] || continue
    if cmp -s "$first/debs/$deb" "$second/debs/$deb"; then
        continue
    fi
    failed=1
    echo "$deb differs between the two builds:"
    dpkg-deb -R "$first/debs/$deb" "$work/first-${deb%.deb}"
    dpkg-deb -R "$second/debs/$deb" "$work/second-${deb%.deb}"
    diff -r -q "$work/first-${deb%.deb}" "$work/second-${deb%.deb}" || true
    diff <(dpkg-deb -c "$first/debs/$deb") <(dpkg-deb -c "$second/debs/$deb") || true
done <"$work/first.txt"

"$check_hardening" 1 "$first"/debs/*.deb || failed=1
exit "$failed"
