#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares what the engine prints and returns, byte for byte, and what it leaves in the simulated
# devices and in files, between a base revision and the working tree, over the fixed table of
# calls of tests/cli_compare (one process per call). Prints which calls differ, with the diff,
# and fails on any difference.
#
# Usage: scripts/compare-cli-output.sh [--against REV] [BASE_REV]
#   BASE_REV       the revision to compare with (default HEAD)
#   --against REV  compare with a checkout of REV instead of the working tree; against BASE_REV
#                  itself this checks that the transcripts do not change from run to run
#
# Both sides build only the transcript program, the working tree's copy of tests/cli_compare in
# either tree. Checkouts (git worktrees), build directories and transcripts stay in
# build-compare/ and are reused by the next run; remove the folder and run `git worktree prune`
# to start afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
    echo "usage: $0 [--against REV] [BASE_REV]" >&2
    exit 64
}

against=""
base_rev=HEAD
while [ $# -gt 0 ]; do
    case "$1" in
    --against)
        [ $# -ge 2 ] || usage
        against=$2
        shift 2
        ;;
    -*) usage ;;
    *)
        base_rev=$1
        shift
        ;;
    esac
done

compare_dir=$root/build-compare
# The longest a single call may take; a stuck one shows as a difference.
CALL_TIMEOUT=120
jobs=$(nproc)

commit_of() {
    git rev-parse --verify --quiet "$1^{commit}" || {
        echo "compare-cli-output: no revision $1" >&2
        exit 64
    }
}

# A checkout of the revision at build-compare/ROLE/source, with the working tree's transcript
# program in its test folder.
prepare_checkout() {
    local role=$1 commit=$2
    local source=$compare_dir/$role/source
    if [ -d "$source" ] && [ "$(git -C "$source" rev-parse HEAD)" != "$commit" ]; then
        git worktree remove --force "$source"
    fi
    if [ ! -d "$source" ]; then
        git worktree prune
        git worktree add --quiet --detach "$source" "$commit"
    fi
    rm -rf "$source/tests/cli_compare"
    cp -r "$root/tests/cli_compare" "$source/tests/cli_compare"
    grep -q '^add_subdirectory(cli_compare)' "$source/tests/CMakeLists.txt" ||
        echo 'add_subdirectory(cli_compare)' >>"$source/tests/CMakeLists.txt"
}

# Configures and builds the transcript program of SOURCE in build-compare/ROLE/build; the
# output shows only when it fails.
build_driver() {
    local role=$1 source=$2
    local build=$compare_dir/$role/build
    local log=$compare_dir/$role/build.log
    mkdir -p "$compare_dir/$role"
    echo "compare-cli-output: building the transcript program of $3"
    if ! { cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZIMFLASH_BUILD_TESTS=ON &&
        cmake --build "$build" --target cli_transcript -j"$jobs"; } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "compare-cli-output: the build of $3 failed (whole output in $log)" >&2
        exit 2
    fi
}

# Runs one scenario into OUT/NAME.txt. Whatever the program writes to standard error, and an exit
# status other than 0 (124: it ran out of time), end the transcript.
run_scenario() {
    local program=$1 out=$2 name=$3
    local status=0
    timeout "$CALL_TIMEOUT" "$program" "$name" >"$out/$name.txt" 2>"$out/$name.err" || status=$?
    if [ -s "$out/$name.err" ]; then
        echo "standard error of the transcript program:" >>"$out/$name.txt"
        sed 's/^/  | /' "$out/$name.err" >>"$out/$name.txt"
    fi
    rm -f "$out/$name.err"
    if [ "$status" -ne 0 ]; then
        echo "transcript program exit status: $status" >>"$out/$name.txt"
    fi
}
export -f run_scenario
export CALL_TIMEOUT

# Runs every scenario with the program of ROLE, one per core, into build-compare/ROLE/transcripts.
run_scenarios() {
    local role=$1
    local program=$compare_dir/$role/build/tests/cli_compare/cli_transcript
    local out=$compare_dir/$role/transcripts
    rm -rf "$out"
    mkdir -p "$out"
    printf '%s\n' "${scenarios[@]}" |
        xargs -P "$jobs" -I{} bash -c 'run_scenario "$@"' _ "$program" "$out" {}
}

started=$SECONDS
base_commit=$(commit_of "$base_rev")
prepare_checkout base "$base_commit"
build_driver base "$compare_dir/base/source" "$base_rev (${base_commit:0:7})"
if [ -n "$against" ]; then
    other_commit=$(commit_of "$against")
    prepare_checkout against "$other_commit"
    other_role=against
    other_name="$against (${other_commit:0:7})"
    build_driver against "$compare_dir/against/source" "$other_name"
else
    other_role=work
    other_name="the working tree"
    build_driver work "$root" "$other_name"
fi

scenario_list=$("$compare_dir/$other_role/build/tests/cli_compare/cli_transcript" --list)
mapfile -t scenarios <<<"$scenario_list"
echo "compare-cli-output: running ${#scenarios[@]} scenarios with each build"
run_scenarios base
run_scenarios "$other_role"

differing=()
for name in "${scenarios[@]}"; do
    if ! diff -u --label "$base_rev/$name" --label "$other_name/$name" \
        "$compare_dir/base/transcripts/$name.txt" \
        "$compare_dir/$other_role/transcripts/$name.txt"; then
        differing+=("$name")
    fi
done

elapsed=$((SECONDS - started))
if [ ${#differing[@]} -ne 0 ]; then
    echo "compare-cli-output: ${#differing[@]} of ${#scenarios[@]} scenarios differ between" \
        "$base_rev and $other_name: ${differing[*]} (${elapsed} s)" >&2
    exit 1
fi
echo "compare-cli-output: all ${#scenarios[@]} scenarios identical between $base_rev and" \
    "$other_name (${elapsed} s)"
