#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and starts the updater.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
exec build/app/TolvekUpdate "$@"
