// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Every piece of text the engine writes goes through here: to its stream, as the command line
// has always printed it, and then to the sink, so that the application can show it.
enum class engine_stream : uint8_t { out, err };

// Receives every piece of text the engine writes, right after it went to its stream; called on
// whichever thread runs the engine. The text is valid only during the call.
using engine_message_sink = void (*)(engine_stream stream, const char* text, void* user_data);

// Replaces the installed sink; null removes it. Safe while the engine runs on another thread: once
// it returns, the previous sink is no longer being called. A sink must neither call it nor write
// through the engine's writers.
void register_message_sink(engine_message_sink sink, void* user_data);

// printf-like writers for standard output, standard error, or either. Every engine message goes
// through them; the system-error prefix and the progress bar too.
void print_out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_err(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_to(engine_stream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
