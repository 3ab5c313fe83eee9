// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"

// Every piece of text the engine writes goes through here: to its stream, as the command line
// has always printed it, and then to the context's sink, so that the application can show it.

// printf-like writers for standard output, standard error, or either. Every engine message goes
// through them; the system-error prefix and the progress bar too.
void print_out(const core_context& ctx, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void print_err(const core_context& ctx, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void print_to(const core_context& ctx, engine_stream stream, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
