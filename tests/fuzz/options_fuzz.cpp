// SPDX-License-Identifier: MIT
// The engine's command line: argument vectors of any content, then the DfuSe option string that
// one of them may carry.
#include "core/fatal.h"
#include "dfuse/option_string.h"
#include "engine/engine_context.h"
#include "engine/options.h"
#include "fuzz/fuzz_input.h"

#include <string>
#include <vector>

namespace {

// The input's NUL-separated pieces, after the program's name, each in a block of its own size.
std::vector<std::unique_ptr<exact_text>> arguments_of(const uint8_t* data, size_t size) {
    std::vector<std::unique_ptr<exact_text>> arguments;
    const uint8_t program[] = {'z', 'i', 'm', 'f', 'l', 'a', 's', 'h'};
    arguments.push_back(std::make_unique<exact_text>(program, sizeof program));
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            if (i > start || i < size)
                arguments.push_back(std::make_unique<exact_text>(data + start, i - start));
            start = i + 1;
        }
    }
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every run starts from a fresh process's settings.
    engine_context ctx;
    const std::vector<std::unique_ptr<exact_text>> arguments = arguments_of(data, size);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument->c_str()));
    argv.push_back(nullptr);
    call_settings settings;
    try {
        const int parsed =
            parse_options(ctx, static_cast<int>(argv.size() - 1), argv.data(), settings);
        if (parsed == OPTIONS_PARSED && settings.dfuse_options)
            parse_dfuse_option_string(ctx, settings.dfuse_options);
    } catch (const engine_exit& exit) {
        FUZZ_CHECK(exit.result.status != 0);
    }
    return 0;
}
