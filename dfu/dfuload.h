// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"
#include "core/outcome.h"
#include "dfu/firmware_file.h"
#include "usb/dfu_interface.h"

// Reads the device's firmware block by block into `fd` until a short block. Returns success, or
// STATUS_IO_ERROR when a request failed or the device has not ended the upload by the last block
// number. An expected size of 0 means none.
engine_result dfuload_do_upload(core_context& ctx, const dfu_interface& dif, int transfer_size,
                                int expected_size, int fd);

// Writes the file, suffix excluded, block by block and follows the device through
// manifestation. Returns success, or STATUS_IO_ERROR with its cause when a request or reset
// fails, the device reports an error, does not take the firmware or stays busy past the limit. A
// failed completion packet ends the engine call with STATUS_IO_ERROR.
engine_result dfuload_do_dnload(core_context& ctx, const dfu_interface& dif, int transfer_size,
                                const firmware_file& file);
