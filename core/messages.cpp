// SPDX-License-Identifier: MIT
#include "core/messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Formats a message once and delivers the same text first to the process stream, when to_streams
// is set, and then to the context's sink. The public writers differ only in the stream they name;
// warnings share standard error with errors, so only the sink can tell them apart.
std::FILE* file_of(engine_stream stream) {
    return stream == engine_stream::out ? stdout : stderr;
}

void pass_to_sink(const core_context& ctx, engine_stream stream, const char* text) {
    if (ctx.message_sink != nullptr)
        ctx.message_sink(stream, text, ctx.message_user_data);
}

// Formats on the stack when the text fits, as nearly all messages do; the usage text does not.
void print_formatted(const core_context& ctx, engine_stream stream, const char* format,
                     std::va_list arguments) {
    char small[512];
    std::va_list again;
    // The first vsnprintf uses up arguments, so a second pass needs its own copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    std::string large;
    // The returned length excludes the terminator: 511 characters still fit, while 512 would be
    // cut and take the second pass.
    if (length >= static_cast<int>(sizeof small)) {
        large.resize(static_cast<size_t>(length));
        std::vsnprintf(large.data(), large.size() + 1, format, again);
    }
    va_end(again);
    // An empty text or a formatting error reaches neither the stream nor the sink.
    if (length <= 0)
        return;
    const char* const text = large.empty() ? small : large.c_str();
    if (ctx.to_streams)
        std::fwrite(text, 1, static_cast<size_t>(length), file_of(stream));
    pass_to_sink(ctx, stream, text);
}

} // namespace

void print_out(const core_context& ctx, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    print_formatted(ctx, engine_stream::out, format, arguments);
    va_end(arguments);
}

void print_err(const core_context& ctx, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    print_formatted(ctx, engine_stream::err, format, arguments);
    va_end(arguments);
}

void print_to(const core_context& ctx, engine_stream stream, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    print_formatted(ctx, stream, format, arguments);
    va_end(arguments);
}
