// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

#include <cstdint>
#include <functional>

// Receives the memory read back, block by block in address order.
using read_back_consumer =
    std::function<void(uint32_t address, const uint8_t* data, uint32_t length)>;

// Result of a read-back that the device ended early with a short block.
constexpr int READ_BACK_SHORT = -1;

// Reads `length` bytes from `address` with DfuSe uploads of at most `transfer_size` bytes,
// setting the address pointer afresh before block numbers would wrap, and leaves the device in
// dfuIDLE. Returns 0, READ_BACK_SHORT or the negative libusb error of a failed upload (the
// device's error state cleared); a failure is reported on standard error with the address it
// happened at. Ends the engine call with STATUS_SOFTWARE when the block buffer cannot be had and
// STATUS_FAILED when the device does not go back to dfuIDLE, besides what the address command
// (dfuse/commands.h) ends it with.
int read_dfuse_memory(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                      uint32_t length, int transfer_size, const read_back_consumer& consume);

// True when the device says it can upload; without that nothing can be read back.
bool can_read_back(const dfu_interface& dif);
