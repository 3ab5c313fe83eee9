/*
 * Ends engine calls by throwing their status, and prefixes system errors with errno's text.
 */
#include "engine/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void end_engine_call(int status) {
    throw engine_exit{status};
}

void print_system_error_prefix() {
    std::fprintf(stderr, "%s: ", std::strerror(errno));
}
