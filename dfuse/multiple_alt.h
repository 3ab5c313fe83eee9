// SPDX-License-Identifier: MIT
#pragma once

#include "usb/dfu_interface.h"

// True when every record of the list shares one device, configuration and interface: the
// alternate settings of one DfuSe interface, which a DfuSe file addresses one by one.
bool dfuse_multiple_alt(const dfu_interface* list);
