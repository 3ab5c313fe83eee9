#pragma once

#include "dfu/firmware_file.h"
#include "usb/dfu_interface.h"

// Writes every element of every image of a DfuSe file into the alternate setting its image
// names. The records' layouts must be loaded. Returns 0, or the non-zero result of an element
// write; a corrupt file ends the engine call.
int write_dfuse_file_images(dfu_interface& list, int transfer_size, const firmware_file& file);
