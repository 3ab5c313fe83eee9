// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"

#include <cstdint>

// The name libusb gives `libusb_error`, for a message. Notes the failure in the context when it
// is the first of the call that names a cause (the device left, stopped answering or may not be
// opened).
const char* usb_error_name(core_context& ctx, int32_t libusb_error);
