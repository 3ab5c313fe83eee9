// SPDX-License-Identifier: MIT
#include "support/engine_call.h"

#include "engine/entry.h"
#include "support/capture.h"

// Runs the engine in-process on a null-terminated argv that points into the local argument
// strings, redirecting both output streams for the call and returning their text with its result.
engine_call_output call_engine(std::vector<std::string> arguments, const char* file) {
    arguments.insert(arguments.begin(), "zimflash");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const output_capture capture;
    const int32_t result =
        dfumain_with_file(static_cast<int32_t>(arguments.size()), argv.data(), file);
    return {result, capture.stdout_text(), capture.stderr_text()};
}
