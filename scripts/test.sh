#!/usr/bin/env bash
# Builds VornChart and runs every test twice: once in the normal build, once built with
# AddressSanitizer and UndefinedBehaviorSanitizer (the presets "default" and "asan" of
# CMakePresets.json). Then the code that counts on several threads runs its tests under
# ThreadSanitizer (the "tsan" preset chooses them), and the fuzz targets are built (the
# "fuzz" preset, which needs clang), so that neither can break unseen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

for preset in default asan tsan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

if command -v clang++ >/dev/null; then
    cmake --preset fuzz
    cmake --build --preset fuzz
else
    echo "test.sh: clang++ is not installed; the fuzz targets are not built" >&2
fi
