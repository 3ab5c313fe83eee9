// SPDX-License-Identifier: MIT
// The default context lives in the engine layer, so this constructor goes with the engine call
// rather than with the helpers that the lower layers' tests link.
#include "engine/engine_context.h"
#include "support/fake_clock.h"

fake_clock::fake_clock(int64_t ms_per_reading)
    : fake_clock(default_engine_context(), ms_per_reading) {}
