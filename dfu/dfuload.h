// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"
#include "dfu/firmware_file.h"
#include "usb/dfu_interface.h"

// Reads the device's firmware block by block into `fd` until a short block. Returns 0, the
// negative libusb error of a failed request, or -1 when the device has not ended the upload by
// the last block number. An expected size of 0 means none.
int dfuload_do_upload(core_context& ctx, const dfu_interface& dif, int transfer_size,
                      int expected_size, int fd);

// Writes the file, suffix excluded, block by block and follows the device through
// manifestation. Returns 0 (or the result of the status request that ended manifestation), the
// negative libusb error of a failed request or reset, or -1 when the device reports an error,
// does not take the firmware or stays busy past the limit. A failed completion packet ends the
// engine call with STATUS_IO_ERROR.
int dfuload_do_dnload(core_context& ctx, const dfu_interface& dif, int transfer_size,
                      const firmware_file& file);
