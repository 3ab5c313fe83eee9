#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and starts the demo: the updater with a simulated TolvekStation PRO. Its file
# dialog opens next to the sample firmware image.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build/app/demo
exec ./TolvekUpdate-demo "$@"
