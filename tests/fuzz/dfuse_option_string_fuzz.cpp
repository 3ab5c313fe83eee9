// SPDX-License-Identifier: MIT
// The DfuSe option string, as a user types it after -s.
#include "core/fatal.h"
#include "dfuse/option_string.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const exact_text text(data, size);
    dfuse_context ctx;
    try {
        parse_dfuse_option_string(ctx, text.c_str());
    } catch (const engine_exit& exit) {
        FUZZ_CHECK(exit.result.status != 0);
    }
    return 0;
}
