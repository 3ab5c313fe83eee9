// SPDX-License-Identifier: MIT
#pragma once

#include <libusb.h>

#include <memory>

struct context_exit {
    void operator()(libusb_context* context) const { libusb_exit(context); }
};
using usb_context = std::unique_ptr<libusb_context, context_exit>;

// A device list from libusb_get_device_list, with a reference to each device.
struct device_list_free {
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};
