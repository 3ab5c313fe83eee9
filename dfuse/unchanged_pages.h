// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

#include <cstdint>
#include <vector>

// Reads back every device page that `length` bytes of `data` at `address` would be written into
// and finds the element's 2 KiB steps whose pages already hold what a full update would leave
// there: the element's bytes, and 0xff on the rest of the pages. A step shares its fate with
// every step it shares a device page with, since such a page can only be erased whole, and a
// page that also holds another element planned for this call (dfuse/written_memory.h) is never
// unchanged: the first of them to be written erases it.
// Returns true with one flag per step in `unchanged` (true: unchanged, neither erase nor write
// it), all false when the layout does not say where the pages lie; false when the memory could
// not be read (said on standard error). Ends the engine call as read_dfuse_memory
// (dfuse/read_back.h) does.
bool find_unchanged_steps(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                          uint32_t length, const uint8_t* data, int transfer_size,
                          std::vector<bool>& unchanged);
