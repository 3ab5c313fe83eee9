// SPDX-License-Identifier: MIT
#pragma once

#include "core/status.h"

// A failure that ends the engine call. The engine runs inside the GUI application, so it never
// ends the process: the failure unwinds to the entry, which releases what the call holds and
// returns the status. On the command line the program exits with it, as a command-line tool would.
struct engine_exit {
    engine_status status;
};

[[noreturn]] void end_engine_call(engine_status status);

// Writes "<strerror(errno)>: " to standard error, as every message about a failed system call
// begins.
void print_system_error_prefix();
