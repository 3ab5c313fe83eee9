// SPDX-License-Identifier: MIT
#pragma once

#include "core/outcome.h"
#include "usb/listed_devices.h"

#include <cstdint>
#include <vector>

// How an engine call ended, beyond the integer it returns: in list mode both a failure and a
// count of found interfaces are non-zero, and a status alone does not say why.
struct engine_call_outcome {
    // The status, its cause and the address where there is one; a list count's status is OK.
    engine_result result;
    // The list mode ran to its end, so the returned integer is a count of matching interfaces.
    bool result_is_count = false;
    // Matching DFU interfaces' devices that were on the bus but could not be opened
    // (usually: no permission), and the libusb error of the last such open (0 when none).
    uint32_t unopened_devices = 0;
    int32_t last_open_error = 0;
    // The devices with listed interfaces, each once, in listing order; also when -q silences the
    // listing.
    std::vector<listed_device> listed_devices;
};
