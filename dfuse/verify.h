// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "dfuse/element.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// Reads `length` bytes at `address` back and compares them with `data`. Returns 0, or
// element_result::not_verified after saying on standard error where the first byte differs and how
// many do, or what kept the memory from being read. Ends the engine call as read_dfuse_memory
// (dfuse/read_back.h) does.
element_result verify_element(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                              uint32_t length, const uint8_t* data, int transfer_size);
