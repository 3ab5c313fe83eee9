// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "dfuse/memory_layout.h"
#include "usb/dfu_interface.h"

// The memory layout of a found alternate setting, read from its interface string and corrected
// for devices known to report it wrongly. Returns null when the string holds no layout; it
// cannot fail otherwise (a correction that cannot be made is said on standard error).
segment_list load_device_layout(dfuse_context& ctx, const dfu_interface& dif);
