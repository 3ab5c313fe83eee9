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

// The devices listing met since the last forget_listed_devices, each once, in listing order.
const std::vector<listed_device>& listed_devices_so_far();

// Starts afresh; the engine entry calls it at the start of every call.
void forget_listed_devices();

// A device with a listed interface; a device already noted is not noted again.
void note_listed_device(listed_device device);
