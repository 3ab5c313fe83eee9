// SPDX-License-Identifier: MIT
#pragma once

// The ordinary devices that share a bus with the one a benchmark measures: no DFU interface, so
// every engine call enumerates them and passes them by.
#include "sim/usb_device.h"

#include <cstdint>
#include <string>

inline sim::device_config other_device(uint16_t product) {
    sim::device_config config;
    config.vendor_id = 0x046d;
    config.product_id = product;
    config.serial_number = "OTHER" + std::to_string(product);
    return config;
}
