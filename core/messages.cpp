// SPDX-License-Identifier: MIT
#include "core/messages.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

// The application installs its sink on the GUI thread while the engine may run on another.
std::mutex sink_mutex;
engine_message_sink installed_sink = nullptr;
void* sink_user_data = nullptr;

std::FILE* file_of(engine_stream stream) {
    return stream == engine_stream::out ? stdout : stderr;
}

void pass_to_sink(engine_stream stream, const char* text) {
    const std::lock_guard<std::mutex> lock(sink_mutex);
    if (installed_sink != nullptr)
        installed_sink(stream, text, sink_user_data);
}

// Formats on the stack when the text fits, as nearly all messages do; the usage text does not.
void print_formatted(engine_stream stream, const char* format, std::va_list arguments) {
    char small[512];
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    std::string large;
    if (length >= static_cast<int>(sizeof small)) {
        large.resize(static_cast<size_t>(length));
        std::vsnprintf(large.data(), large.size() + 1, format, again);
    }
    va_end(again);
    if (length <= 0)
        return;
    const char* const text = large.empty() ? small : large.c_str();
    std::fwrite(text, 1, static_cast<size_t>(length), file_of(stream));
    pass_to_sink(stream, text);
}

} // namespace

void register_message_sink(engine_message_sink sink, void* user_data) {
    const std::lock_guard<std::mutex> lock(sink_mutex);
    installed_sink = sink;
    sink_user_data = user_data;
}

void print_out(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    print_formatted(engine_stream::out, format, arguments);
    va_end(arguments);
}

void print_err(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    print_formatted(engine_stream::err, format, arguments);
    va_end(arguments);
}

void print_to(engine_stream stream, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    print_formatted(stream, format, arguments);
    va_end(arguments);
}
