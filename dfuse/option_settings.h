// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The parsed DfuSe option string (-s / --dfuse-address). Every engine call starts with the
// defaults; parsing only ever sets fields.
struct dfuse_option_settings {
    bool address_present = false;
    uint32_t address = 0;
    uint32_t length = 0; // bytes to upload; 0 means not given
    bool force = false;
    bool leave = false;
    bool unprotect = false;
    bool mass_erase = false;
    bool will_reset = false;
    bool fast = false;
    bool reverse_erase = false;
    bool verify = false;         // read each written element back and compare it
    bool skip_unchanged = false; // leave pages that already hold what the update would write
};
