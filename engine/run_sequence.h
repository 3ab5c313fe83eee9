#pragma once

#include "engine/options.h"

#include <libusb.h>

// Settles on one device of dfu_root, brings it into DFU mode and carries out the call's
// operation. Returns the call's result.
int32_t run_sequence(libusb_context* context, call_settings& settings);
