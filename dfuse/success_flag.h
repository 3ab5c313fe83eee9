// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// The TolvekStation's boot loader starts the firmware only while its flag page holds the success
// flag. A raw image download therefore writes the flag last, and only over an image that was
// written whole; an image that the flag would mark as good although it cannot run is refused.

// Start of the page that holds the success flag.
constexpr uint32_t FLAG_PAGE_ADDRESS = 0x0807C000;
// Stored at FLAG_PAGE_ADDRESS only after the whole image was written.
constexpr uint32_t SUCCESS_FLAG_VALUE = 0xDEADBEEF;
// Result when the image was written but the success flag was not.
constexpr int32_t FLAG_NOT_WRITTEN = -22;

// The bytes of a raw image, written at the DfuSe option string's address.
struct raw_image {
    const uint8_t* data;
    int64_t length;
};

// Returns when the image may be written. Before anything is erased it ends the engine call with
// STATUS_DATA_ERROR for an empty image, one that runs past the end of the address space or one
// that reaches into the flag page, and (without force) with STATUS_USAGE for one whose last byte
// lies outside writeable memory; and with STATUS_USAGE when the layout does not let the flag
// page be erased or (without force) its flag be written.
void refuse_image_that_cannot_run(dfuse_context& ctx, const dfu_interface& dif,
                                  const raw_image& image);

// Erases the flag page (in the standard order; the reverse order's element write does it itself),
// writes the image at the option string's address and then the success flag. Returns 0; the
// non-zero result of the image's element write, with the flag not written; or FLAG_NOT_WRITTEN
// when the flag's own write failed. Every other failure ends the engine call as an element write
// does.
int32_t write_image_and_success_flag(dfuse_context& ctx, const dfu_interface& dif,
                                     int transfer_size, const raw_image& image);

// The first step of an element write in reverse order: erases the flag page, unless it holds
// data written earlier in this call. A failed erase ends the engine call as send_dfuse_command
// (dfuse/commands.h) does.
void erase_flag_page(dfuse_context& ctx, const dfu_interface& dif);
