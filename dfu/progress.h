// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"
#include "core/progress_event.h"

#include <cstdint>

// Prints the console bar and calls the context's progress callback, both at most once per
// wall-clock second and change of bar position.
void dfu_progress_bar(core_context& ctx, const char* description, uint64_t current,
                      uint64_t maximum);

// Hands the event to the context's event sink, if any: for steps that show no bar.
void send_progress_event(core_context& ctx, const progress_event& event);

// Hands the event to the context's event sink, every time, then shows it as dfu_progress_bar
// does with `description`.
void report_progress(core_context& ctx, const char* description, const progress_event& event);
