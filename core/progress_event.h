// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What a transfer or step is doing, beside the console bar's text.
enum class progress_phase : uint8_t {
    mass_erase,
    erase,      // a page erase; `address` is the page
    write,      // data written; `address` is the page or block
    skip,       // a page left as it is because it already holds the data
    flag,       // the success flag written
    flag_pause, // the fixed pauses around the success flag
    read_back,  // memory read back to compare it
    upload,     // an upload into a file
    download,   // a plain DFU download
    leave,      // the device told to leave DFU mode
};

struct progress_event {
    progress_phase phase;
    uint32_t address = 0; // the page, block or segment start, where the phase has one
    uint64_t done = 0;    // bytes of this transfer done
    uint64_t total = 0;   // bytes of this transfer
};
