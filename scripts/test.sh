#!/usr/bin/env bash
# Builds VornChart and runs every test twice: once in the normal build, once built with
# AddressSanitizer and UndefinedBehaviorSanitizer (the presets "default" and "asan" of
# CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

for preset in default asan; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
