// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"
#include "usb/dfu_interface.h"
#include "usb/listed_devices.h"
#include "usb/unopened_devices.h"

#include <libusb.h>

#include <memory>
#include <vector>

// The USB layer's part of an engine call's context: the libusb context and what probing found.
struct probe_context : core_context {
    // Open only while a call runs.
    libusb_context* usb = nullptr;
    // The call's records, in probe order; empty whenever no call runs.
    std::unique_ptr<dfu_interface> dfu_root;
    // The devices listing met, each once, in listing order.
    std::vector<listed_device> listed;
    unopened_tally unopened;
};
