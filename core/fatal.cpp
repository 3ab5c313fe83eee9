// SPDX-License-Identifier: MIT
#include "core/fatal.h"

#include "core/messages.h"

#include <cerrno>
#include <cstring>

void end_engine_call(engine_status status) {
    throw engine_exit{status};
}

void print_system_error_prefix() {
    print_err("%s: ", std::strerror(errno));
}
