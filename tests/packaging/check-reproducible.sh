#!/usr/bin/env bash
# Builds the packages twice, each from a clone of the commit the sources are at, as a plain
# `cmake -S . -B build` does it with no preset and no SOURCE_DATE_EPOCH, and checks that
# the two builds give the same bytes. A clone's files bear the time it was made, as on any
# machine that checks the commit out, so whatever the build embeds of a file's time shows
# (a copy that keeps the times would hide it). The second build differs from the first
# wherever a build may differ without a change of sources: the folder it lies in, the
# time of the checkout, the umask, the time zone, the language and the number of jobs.
# The first build's programs are then checked for Debian's hardening, which a build
# without a preset carries too. Changes not yet committed are not in the clones. Exits
# 77, which CTest counts as skipped, where the sources are no git checkout.
# Usage: check-reproducible.sh <source folder> <check-hardening.sh>
set -euo pipefail

sources=$1
check_hardening=$2
if ! commit=$(git -C "$sources" rev-parse --verify -q HEAD); then
    echo "skipped: $sources is no git checkout to clone"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Builds a clone of the commit in the folder given, its packages landing in <folder>/debs.
build_clone() {
    local clone=$1 jobs=$2
    mkdir -p "$(dirname "$clone")"
    if ! { git clone -q --no-hardlinks --no-checkout "$sources" "$clone" &&
           git -C "$clone" checkout -q --detach "$commit" &&
           cmake -S "$clone" -B "$clone/build" -G Ninja -DBUILD_TESTING=OFF &&
           cmake --build "$clone/build" --parallel "$jobs" &&
           cpack --config "$clone/build/CPackConfig.cmake" -G DEB -B "$clone/cpack"; } >"$clone.log" 2>&1; then
        echo "the build in $clone failed:"
        tail -n 40 "$clone.log"
        exit 1
    fi
    mkdir -p "$clone/debs"
    mv "$clone"/cpack/*.deb "$clone/debs/"
}

first="$work/a/vornchart"
second="$work/second-build-folder/deeper/vornchart-1.0.0"
unset SOURCE_DATE_EPOCH
(umask 022 && export TZ=UTC0 LC_ALL=C.UTF-8 && build_clone "$first" 4)
# The second clone is made once the first is built, minutes later.
(umask 002 && export TZ=XST-14 LC_ALL=C && build_clone "$second" 2)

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
