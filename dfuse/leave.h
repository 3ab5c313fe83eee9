#pragma once

#include "usb/dfu_interface.h"

// Points the device at the option string's address and asks it to leave DFU mode. Returns 0
// when the device reports dfuMANIFEST afterwards, -1 otherwise; 0 at once without a record.
int dfuse_do_leave(const dfu_interface* dif, const char* dfuse_options);
