// SPDX-License-Identifier: MIT
#pragma once

#include "usb/listed_devices.h"

#include <libusb.h>

#include <cstdint>
#include <vector>

// The devices on the bus whose device descriptor has these IDs, found without opening any of
// them: a device in the middle of another call's operation is not disturbed. Reading a serial
// number needs the device open, so every serial stays empty.
std::vector<listed_device> attached_devices(libusb_context* usb, uint16_t vendor, uint16_t product);
