// SPDX-License-Identifier: MIT
#include "core/fatal.h"

#include "core/messages.h"

#include <cerrno>
#include <cstring>

// Ends an engine call by throwing engine_exit, and prints the errno prefix, which needs errno
// still unchanged since the failed call.
void end_engine_call(engine_status status, engine_cause cause, std::optional<uint32_t> address) {
    throw engine_exit{{status, cause, address}};
}

void end_engine_call(const engine_result& result) {
    throw engine_exit{result};
}

void print_system_error_prefix(const core_context& ctx) {
    print_err(ctx, "%s: ", std::strerror(errno));
}
