#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that includes point down the layers, builds everything and runs the whole test suite.
# With --sanitize, the build and the tests run under AddressSanitizer and UndefinedBehaviorSanitizer.
# Without it, the fuzz targets are built too (with clang; scripts/run-fuzz.sh runs them).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
cmake_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
    build_dir=build-sanitize
    cmake_options=(-DCMAKE_BUILD_TYPE=Debug -DZIMFLASH_SANITIZE=ON)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

scripts/check-layers.sh
scripts/install-deps.sh
cmake -S . -B "$build_dir" "${cmake_options[@]}"
cmake --build "$build_dir" -j"$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --timeout 300 -E '^Desktop\.'
# The desktop tests drive a real X server and window manager of their own, one case at a time.
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -R '^Desktop\.'
[ "${1:-}" = "--sanitize" ] || scripts/run-fuzz.sh --build-only
