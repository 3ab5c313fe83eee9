// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "dfuse/raw_image.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// The TolvekStation's boot loader starts the firmware only while its flag page holds the success
// flag. A raw image download therefore writes the flag last, and only over an image that was
// written whole; an image that the flag would mark as good although it cannot run is refused.

// The entry's policy for raw image downloads.
extern const raw_image_policy tolvekstation_raw_image;

// Returns when the image may be written. Before anything is erased it ends the engine call with
// STATUS_DATA_ERROR for an empty image, one that runs past the end of the address space or one
// that reaches into the flag page, and (without force) with STATUS_USAGE for one whose last byte
// lies outside writeable memory; and with STATUS_USAGE when the layout does not let the flag
// page be erased or (without force) its flag be written.
void refuse_image_that_cannot_run(dfuse_context& ctx, const dfu_interface& dif,
                                  const raw_image& image);

// Erases the flag page first (in reverse order as the first step of the image's element write),
// writes the image at the option string's address and then the success flag. Returns success;
// the failed image write's result, with the flag not written; or STATUS_IO_ERROR with the cause
// flag_not_written when the flag's own write failed. Every other failure ends the engine call as an
// element write does.
engine_result write_image_and_success_flag(dfuse_context& ctx, const dfu_interface& dif,
                                           int transfer_size, const raw_image& image);

// Erases the flag page, unless it holds data written earlier in this call. A failed erase ends the
// engine call as send_dfuse_command (dfuse/commands.h) does.
void erase_flag_page(dfuse_context& ctx, const dfu_interface& dif);
