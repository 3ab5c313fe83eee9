#pragma once

#include "usb/dfu_interface.h"

// Reads device memory into `fd`: from the option string's address for its length, or to the end
// of the memory segment. Returns 0, the libusb error of a failed DFU_UPLOAD, or -1 when the
// upload needs more blocks than 16-bit block numbers can count.
int dfuse_do_upload(const dfu_interface& dif, int transfer_size, int fd, const char* dfuse_options);
