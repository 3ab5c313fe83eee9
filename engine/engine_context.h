// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "engine/call_outcome.h"

// Everything one engine call reads and changes. A caller that keeps one context for several
// calls sees each call inherit the match settings, verbosity and sinks that earlier calls left,
// as the command line's process does; the rest starts afresh at every call. Two calls on two
// contexts share nothing and may run at once on two threads.
struct engine_context : dfuse_context {
    // How the most recent call on this context ended.
    engine_call_outcome outcome;
};

// The process-wide context that dfumain and the command-line program run on.
engine_context& default_engine_context();
