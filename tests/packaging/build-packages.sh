#!/usr/bin/env bash
# Packs a build tree into its two Debian packages, dbengine_*.deb and vornchart_*.deb, in a
# folder of their own, emptied first, for the package checks that follow. Any other package
# cpack makes fails the step.
# Usage: build-packages.sh <CPackConfig.cmake> <folder>
set -euo pipefail

config=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
if ! cpack --config "$config" -G DEB -B "$folder/cpack" >"$folder/cpack.log" 2>&1; then
    cat "$folder/cpack.log"
    exit 1
fi
for package in dbengine vornchart; do
    found=("$folder"/cpack/"$package"_*.deb)
    if [ ! -f "${found[0]}" ]; then
        echo "cpack made no $package package:"
        ls "$folder/cpack"
        exit 1
    fi
    mv "${found[0]}" "$folder/"
done
# An install rule that names no component makes a package of its own, which nobody installs.
leftover=$(find "$folder/cpack" -maxdepth 1 -name '*.deb')
if [ -n "$leftover" ]; then
    echo "packages of no known component (each install rule names dbengine or vornchart):"
    echo "$leftover"
    exit 1
fi
rm -rf "$folder/cpack"
