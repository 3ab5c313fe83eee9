#pragma once

#include "dfu/firmware_file.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// The DfuSe download: the commands of the option string, then a raw image at the option
// string's address followed by the success flag (dfuse/success_flag.h), or a DfuSe file, or nothing
// more. `list` is the head of the found records; its handle is open and its interface claimed.
int32_t dfuse_do_dnload(dfu_interface& list, int transfer_size, const firmware_file& file,
                        const char* dfuse_options);
