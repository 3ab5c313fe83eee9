// SPDX-License-Identifier: MIT
#pragma once

#include "dfu/firmware_file.h"
#include "dfuse/dfuse_context.h"
#include "dfuse/element.h"
#include "usb/dfu_interface.h"

// Writes every element of every image of a DfuSe file into the alternate setting its image
// names. The records' layouts must be loaded. Returns 0, or the non-zero result of an element
// write, after which nothing more is written. Ends the engine call with STATUS_NO_INPUT when the
// file ends inside a part it announces; STATUS_DATA_ERROR when it is too small, has no DfuSe or
// target signature, another format version, or an element that runs past the end of the address
// space; STATUS_IO_ERROR when an alternate setting cannot be selected; besides what the erase
// command and element writes (dfuse/element.h) end it with.
element_result write_dfuse_file_images(dfuse_context& ctx, dfu_interface& list, int transfer_size,
                                       const firmware_file& file);
