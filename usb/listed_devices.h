// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One device whose DFU interfaces list mode listed: what a caller needs to name it in a later call.
struct listed_device {
    uint16_t bus_number = 0;
    uint16_t devnum = 0;
    std::string serial; // empty when the device has none
    std::string path;   // the bus path that -p takes, such as "1-1.2"
};

// A device with a listed interface; a device already in `listed` is not noted again.
void note_listed_device(std::vector<listed_device>& listed, listed_device device);
