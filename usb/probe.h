// SPDX-License-Identifier: MIT
#pragma once

#include "usb/dfu_interface.h"
#include "usb/probe_context.h"

#include <cstdint>
#include <string>

// Walks the bus and appends a record for every matching DFU interface alternate setting to
// dfu_root. It cannot fail as a whole: a device that cannot be opened is counted (see
// usb/unopened_devices.h) and left out, a bus that cannot be listed gives no records.
void probe_devices(probe_context& ctx);

// The device's bus-port path ("20-1.2"); empty when it has none.
std::string get_path(libusb_device* device);

// Prints one Found line per record unless quiet is set. Returns the number of records, 0 when
// there are none.
int32_t list_dfu_interfaces(probe_context& ctx);
void print_dfu_if(probe_context& ctx, const dfu_interface& record);

// Frees every record of dfu_root.
void disconnect_devices(probe_context& ctx);
