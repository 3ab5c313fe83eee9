// SPDX-License-Identifier: MIT
#pragma once

#include "dfu/firmware_file.h"
#include "engine/engine_context.h"

#include <cstdint>

enum class engine_mode { none, version, list, detach, upload, download, leave };

// The settings of one engine call; they start afresh at every entry.
struct call_settings {
    engine_mode mode = engine_mode::none;
    firmware_file file{};
    bool wait_device = false;
    int32_t detach_delay = 5;
    const char* dfuse_options = nullptr;
    bool final_reset = false;
    int32_t transfer_size = 0;
    int32_t upload_size = 0;
};

// Result of parse_options when the call goes on past the options.
constexpr int OPTIONS_PARSED = -1;

// Parses the command line into the context's match settings and `settings`. Returns
// OPTIONS_PARSED when the call goes on, STATUS_OK after the help text, or STATUS_USAGE after an
// option that the scanner refuses. A malformed option value ends the engine call with STATUS_USAGE.
int parse_options(engine_context& ctx, int argc, char** argv, call_settings& settings);

// Reads a signed number with the usual base prefixes and returns it; a malformed one, or one
// outside lowest to highest, ends the engine call with STATUS_USAGE.
int32_t parse_number_argument(engine_context& ctx, const char* name, const char* text,
                              int32_t lowest, int32_t highest);

void print_usage(engine_context& ctx);
void print_version(engine_context& ctx);
