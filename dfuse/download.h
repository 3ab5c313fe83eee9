// SPDX-License-Identifier: MIT
#pragma once

#include "core/outcome.h"
#include "dfu/firmware_file.h"
#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// The DfuSe download: the commands of the option string, then a raw image at the option
// string's address (written as the context's raw image policy says, dfuse/raw_image.h), or a
// DfuSe file, or nothing more. `list` is the head of the found records; its handle is open and its
// interface claimed. Returns success; STATUS_IO_ERROR when unprotect's command fails; or
// STATUS_IO_ERROR with the cause of a failed element or image write (the write itself said why).
// Ends the engine call with STATUS_IO_ERROR when a record's layout cannot be read; STATUS_USAGE for
// unprotect or mass-erase without force, skip-unchanged with mass-erase, verify or skip-unchanged
// on a device that cannot upload, a DfuSe file with an address or another file without one;
// STATUS_DATA_ERROR for a raw image that cannot run; STATUS_FAILED when the device does not go back
// to dfuIDLE at the end; besides what the commands, element writes and the DfuSe file's parsing end
// it with. A leave's failure is said on standard output and does not change the result.
engine_result dfuse_do_dnload(dfuse_context& ctx, dfu_interface& list, int transfer_size,
                              const firmware_file& file, const char* dfuse_options);
