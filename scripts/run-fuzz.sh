#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs each for a bounded time, starting from its seeds and what earlier runs found.
#   scripts/run-fuzz.sh --build-only        build them, run nothing
#   scripts/run-fuzz.sh [seconds [target...]]  run each (or the named ones) for that long (60 s)
# Any finding fails the run; the input that found it is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-fuzz
scripts/install-deps.sh
cmake -S . -B "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIMFLASH_FUZZ=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
[ "${1:-}" = "--build-only" ] && exit 0

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for program in "$build_dir"/tests/fuzz/*_fuzz; do
        targets+=("$(basename "$program")")
    done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build_dir/findings"
for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    seeds="$build_dir/seeds/$target"
    "$build_dir/tests/fuzz/make_fuzz_seeds" "$target" "$seeds"
    mkdir -p "$corpus"
    regressions="tests/fuzz/regressions/$target"
    [ -d "$regressions" ] || regressions=
    echo "Fuzzing $target for $seconds s"
    # The engine's messages would flood the log: the target's standard output and error are
    # closed, while libFuzzer and the sanitizers keep reporting. Progress lines are left out.
    set +e
    "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -close_fd_mask=3 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build_dir/findings/$target-" \
        "$corpus" "$seeds" ${regressions:+"$regressions"} 2>&1 |
        grep -vE '^(#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|RELOAD)|[[:space:]]*NEW_FUNC)'
    status=${PIPESTATUS[0]}
    set -e
    if [ "$status" -ne 0 ]; then
        echo "$target found a fault (status $status); its input is in $build_dir/findings/"
        exit 1
    fi
done
