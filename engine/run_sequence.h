// SPDX-License-Identifier: MIT
#pragma once

#include "engine/engine_context.h"
#include "engine/options.h"

#include <libusb.h>

// Settles on one device of dfu_root, brings it into DFU mode and carries out the call's
// operation. Returns STATUS_OK; STATUS_IO_ERROR when there is no device (and the call does not
// wait for one) or the transfer or the final reset failed; STATUS_CANT_CREATE when the upload's
// file cannot be created; STATUS_FAILED when a DfuSe leave failed. Ends the engine call with
// STATUS_IO_ERROR for more than one device or a failed open, claim or request, STATUS_PROTOCOL
// for a device that stays in run-time mode or will not settle, STATUS_USAGE for a transfer size
// or file IDs that do not fit, besides what the operations end it with.
int32_t run_sequence(engine_context& ctx, call_settings& settings);
