// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Per-device deviations from the DFU standard.
enum : uint16_t {
    QUIRK_SHORT_POLL_WAIT = 1 << 0,
    QUIRK_ASSUME_DFU_1_1 = 1 << 1,
    QUIRK_BYTE_SERIAL = 1 << 2,
    QUIRK_GD32VF103_LAYOUT = 1 << 3,
    QUIRK_BLIND_LEAVE = 1 << 4,
};

// Returns the QUIRK_ bits of the device, 0 for one that needs none.
uint16_t get_quirks(uint16_t vendor, uint16_t product, uint16_t bcd_device);
