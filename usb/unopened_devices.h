// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include <vector>

// Matching DFU interfaces' devices that probing met on the bus but could not open (usually: no
// permission).
struct unopened_tally {
    uint32_t count = 0;
    int32_t last_error = 0; // libusb error of the last refused open; 0 when none
    // Bus number and address of each device counted.
    std::vector<uint16_t> counted_devices;
};

// A device on bus `bus_number` at `address` that libusb_open refused with `error`; each device
// counts once, however often probing meets it.
void note_unopened_device(unopened_tally& unopened, uint8_t bus_number, uint8_t address,
                          int32_t error);
