// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Matching DFU interfaces' devices that probing met on the bus but could not open (usually: no
// permission), counted from the last forget_unopened_devices.
struct unopened_tally {
    uint32_t count = 0;
    int32_t last_error = 0; // libusb error of the last refused open; 0 when none
};

const unopened_tally& unopened_devices_so_far();

// Starts counting afresh; the engine entry calls it at the start of every call.
void forget_unopened_devices();

// A device on bus `bus_number` at `address` that libusb_open refused with `error`; each device
// counts once, however often probing meets it.
void note_unopened_device(uint8_t bus_number, uint8_t address, int32_t error);
