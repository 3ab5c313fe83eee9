// SPDX-License-Identifier: MIT
#pragma once

#include "app/batch_options.h"

#include <cstdio>

// Runs `TolvekUpdate --batch` to its end without a window: checks the file, finds the
// TolvekStations, updates them in parallel, each read back, writes one line per device at each
// step change to `out`, then the summary, and the report where one is asked for. Ctrl-C (SIGINT)
// or SIGTERM lets the updates that run finish and starts no new one. Returns a BatchStatus.
int runBatch(const BatchOptions& options, std::FILE* out);
