// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

// Points the device at the option string's address (when it gives one) and asks it to leave DFU
// mode. Returns 0 when the device reports dfuMANIFEST afterwards, -1 otherwise; 0 at once without
// a record. Ends the engine call with STATUS_USAGE for a bad option string and STATUS_IO_ERROR
// when the leave request fails (on a device that answers it), besides what the address command
// (dfuse/commands.h) ends it with.
int dfuse_do_leave(dfuse_context& ctx, const dfu_interface* dif, const char* dfuse_options);
