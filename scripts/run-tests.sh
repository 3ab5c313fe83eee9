#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that includes point down the layers, builds everything and runs the whole test suite.
# With --sanitize, the build and the tests run under AddressSanitizer and UndefinedBehaviorSanitizer.
# With --thread, only the tests labelled "concurrent" are built and run, under ThreadSanitizer.
# Without either, the fuzz targets are built too (with clang; scripts/run-fuzz.sh runs them).
# Each build is followed by the check that the low layers keep no state of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

# The test programs of the tests labelled "concurrent": all that --thread builds.
thread_targets=(concurrent_update_test)

build_dir=build
cmake_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
    build_dir=build-sanitize
    cmake_options=(-DCMAKE_BUILD_TYPE=Debug -DZIMFLASH_SANITIZE=ON)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
elif [ "${1:-}" = "--thread" ]; then
    build_dir=build-thread
    cmake_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIMFLASH_THREAD_SANITIZE=ON)
    # Reports go to files, shown at the end: a race inside an engine call would otherwise be
    # written into the test's capture of standard error and be lost with it.
    tsan_reports=$PWD/$build_dir/tsan-reports
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp:log_path=$tsan_reports/report"
fi

scripts/check-layers.sh
scripts/install-deps.sh
cmake -S . -B "$build_dir" "${cmake_options[@]}"
if [ "${1:-}" = "--thread" ]; then
    rm -rf "$tsan_reports"
    mkdir -p "$tsan_reports"
    trap 'cat "$tsan_reports"/report.* >&2 2>/dev/null || true' EXIT
    cmake --build "$build_dir" -j"$(nproc)" --target "${thread_targets[@]}"
    scripts/check-globals.sh "$build_dir"
    ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --timeout 300 -L concurrent \
        --no-tests=error
    exit 0
fi
cmake --build "$build_dir" -j"$(nproc)"
scripts/check-globals.sh "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --timeout 300 -E '^Desktop\.'
# The desktop tests drive a real X server and window manager of their own, one case at a time.
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -R '^Desktop\.'
[ "${1:-}" = "--sanitize" ] || scripts/run-fuzz.sh --build-only
