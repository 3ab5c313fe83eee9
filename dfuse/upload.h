// SPDX-License-Identifier: MIT
#pragma once

#include "core/outcome.h"
#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

// Reads device memory into `fd`: from the option string's address for its length, or to the end
// of the memory segment. Returns success, or STATUS_IO_ERROR when a DFU_UPLOAD fails or the
// upload needs more blocks than 16-bit block numbers can count. Ends the engine call with
// STATUS_USAGE for a bad option string or, without force, an address outside readable memory;
// STATUS_IO_ERROR when the layout cannot be read or a write to `fd` fails; STATUS_SOFTWARE when
// the buffer cannot be had or more than 2 GiB arrive; STATUS_FAILED when the device does not go
// back to dfuIDLE; besides what the address command (dfuse/commands.h) ends it with. A leave
// afterwards does not change the result.
engine_result dfuse_do_upload(dfuse_context& ctx, const dfu_interface& dif, int transfer_size,
                              int fd, const char* dfuse_options);
