#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Replays each fuzz target's corpus (what scripts/run-fuzz.sh found, its seeds and the kept
# regression inputs) in a build that measures source coverage, and prints the line and branch
# coverage of the code each target is there to exercise.
#   scripts/fuzz-coverage.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A sources=(
    [usb_descriptors_fuzz]="usb/functional_descriptor.cpp usb/string_descriptor.cpp"
    [memory_layout_fuzz]="dfuse/memory_layout.cpp"
    [dfuse_option_string_fuzz]="dfuse/option_string.cpp"
    [options_fuzz]="engine/options.cpp dfuse/option_string.cpp"
    [firmware_file_fuzz]="dfu/firmware_file.cpp"
    [dfuse_file_fuzz]="dfuse/file_images.cpp dfuse/element.cpp"
)

build_dir=build-fuzz-cov
scripts/install-deps.sh
cmake -S . -B "$build_dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIMFLASH_FUZZ=ON -DZIMFLASH_FUZZ_COVERAGE=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >/dev/null

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${!sources[@]}")
profiles="$build_dir/profiles"
mkdir -p "$profiles"
for target in "${targets[@]}"; do
    program="$build_dir/tests/fuzz/$target"
    inputs=()
    for directory in "build-fuzz/corpus/$target" "build-fuzz/seeds/$target" \
        "tests/fuzz/regressions/$target"; do
        [ -d "$directory" ] && inputs+=("$directory")
    done
    if [ ${#inputs[@]} -eq 0 ]; then
        "$build_dir/tests/fuzz/make_fuzz_seeds" "$target" "$profiles/seeds-$target"
        inputs+=("$profiles/seeds-$target")
    fi
    rm -f "$profiles/$target".profraw
    LLVM_PROFILE_FILE="$profiles/$target.profraw" "$program" -runs=0 -close_fd_mask=3 \
        "${inputs[@]}" >/dev/null 2>&1
    llvm-profdata merge -sparse "$profiles/$target.profraw" -o "$profiles/$target.profdata"
    echo "== $target ($(find "${inputs[@]}" -type f | wc -l) inputs)"
    # shellcheck disable=SC2086
    llvm-cov report "$program" -instr-profile="$profiles/$target.profdata" ${sources[$target]} |
        grep -v '^---'
done
