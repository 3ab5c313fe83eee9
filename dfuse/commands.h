// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// DfuSe commands, carried in a DFU_DNLOAD with wValue 0.
enum dfuse_command : int {
    SET_ADDRESS = 0,
    ERASE_PAGE = 1,
    MASS_ERASE = 2,
    READ_UNPROTECT = 3,
};

// wValue of the first data block: block n lies (n - 2) transfer sizes past the address pointer.
constexpr uint16_t DFUSE_DATA_BLOCK = 2;

// Sends the command and polls until the device has carried it out. Returns the result of the
// last status request: DFU_STATUS_REPLY_SIZE, or LIBUSB_ERROR_PIPE when a device that erases
// itself after READ_UNPROTECT stalls the status request. Ends the engine call with
// STATUS_SOFTWARE for an unknown command; STATUS_USAGE when ERASE_PAGE names a page that the
// layout does not let be erased; STATUS_PROTOCOL when the device's first answer is in neither
// download state; STATUS_IO_ERROR when the command or a status request fails, the device reports
// that the command failed, keeps asking for no wait while busy or stays busy past the limit.
int send_dfuse_command(dfuse_context& ctx, const dfu_interface& dif, uint32_t address, int command);

// Sends one data block (wValue 2) at the device's address pointer and polls until the device
// has stored it. Returns the bytes sent; -1 when the device reports an error or stays busy past
// the limit; or the negative libusb error of a failed status request. A failed download request
// ends the engine call with STATUS_IO_ERROR. A length of 0 is the leave request.
int write_dfuse_block(dfuse_context& ctx, const dfu_interface& dif, const uint8_t* data,
                      int length);
