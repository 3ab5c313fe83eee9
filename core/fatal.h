// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"
#include "core/outcome.h"

#include <optional>

// A failure that ends the engine call. The engine runs inside the GUI application, so it never
// ends the process: the failure unwinds to the entry, which releases what the call holds and
// returns the result. On the command line the program exits with its status, as a command-line
// tool would.
struct engine_exit {
    engine_result result;
};

[[noreturn]] void end_engine_call(engine_status status, engine_cause cause,
                                  std::optional<uint32_t> address = std::nullopt);
[[noreturn]] void end_engine_call(const engine_result& result);

// Writes "<strerror(errno)>: " to standard error, as every message about a failed system call
// begins.
void print_system_error_prefix(const core_context& ctx);
