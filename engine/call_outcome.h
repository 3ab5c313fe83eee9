// SPDX-License-Identifier: MIT
#pragma once

#include "usb/listed_devices.h"

#include <cstdint>
#include <vector>

// What the result of an engine call cannot say on its own: in list mode both a failure and a count
// of found interfaces are non-zero.
struct engine_call_outcome {
    // The list mode ran to its end, so the result is a count of matching interfaces.
    bool result_is_count = false;
    // Matching DFU interfaces' devices that were on the bus but could not be opened
    // (usually: no permission), and the libusb error of the last such open (0 when none).
    uint32_t unopened_devices = 0;
    int32_t last_open_error = 0;
    // The devices with listed interfaces, each once, in listing order; also when -q silences the
    // listing.
    std::vector<listed_device> listed_devices;
};

// How the most recent engine call ended; reset at the start of every call.
const engine_call_outcome& last_engine_call_outcome();

// Written by the engine while a call runs; probing counts the devices it could not open and notes
// those it lists.
void reset_engine_call_outcome();
void note_list_count_returned();
