#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of the updater: a Release build under /usr without the tests, with
# Debian's hardening flags, packed by CPack. Prints the package's path on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --package
build_dir=build-package
# Debian's build flags (hardening among them); CMake takes no preprocessor flags of their own.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
# The dates in the manual pages and the changelog are those of the last commit.
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || date +%s)"
export SOURCE_DATE_EPOCH

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DZIMFLASH_BUILD_TESTS=OFF
cmake --build "$build_dir" -j"$(nproc)"
cpack_output="$(cd "$build_dir" && cpack -G DEB)"
echo "$cpack_output" >&2
# CPack names what it made: "CPack: - package: <path> generated."
sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$cpack_output" | tail -n 1
