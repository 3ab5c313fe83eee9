// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"

#include <cstdint>

// Sets fields of dfuse_settings from `text`; a bad address or modifier ends the engine call with
// STATUS_USAGE.
void parse_dfuse_option_string(dfuse_context& ctx, const char* text);
