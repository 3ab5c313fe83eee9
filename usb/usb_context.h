// SPDX-License-Identifier: MIT
#pragma once

#include <libusb.h>

#include <memory>

struct context_exit {
    void operator()(libusb_context* context) const { libusb_exit(context); }
};
using usb_context = std::unique_ptr<libusb_context, context_exit>;
