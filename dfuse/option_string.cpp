#include "dfuse/option_string.h"

dfuse_option_settings dfuse_settings;

void reset_dfuse_settings() {
    dfuse_settings = dfuse_option_settings{};
}

void parse_dfuse_option_string(const char* /*text*/) {} // TODO(helper)
