#pragma once

#include "dfu/firmware_file.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// Stored at FLAG_PAGE_ADDRESS only after the whole image was written.
constexpr uint32_t SUCCESS_FLAG_VALUE = 0xDEADBEEF;
// Result when the image was written but the success flag was not.
constexpr int32_t FLAG_NOT_WRITTEN = -22;

// The DfuSe download: the commands of the option string, then a raw image at the option
// string's address followed by the success flag, or a DfuSe file, or nothing more. `list` is the
// head of the found records; its handle is open and its interface claimed.
int32_t dfuse_do_dnload(dfu_interface& list, int transfer_size, const firmware_file& file,
                        const char* dfuse_options);
