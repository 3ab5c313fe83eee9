// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// The step of every page loop of an element write, whatever page size the layout gives.
constexpr uint32_t ELEMENT_PAGE_SIZE = 2048;

// Results of an element write: the flag page may not be erased in reverse order; the element
// was written but does not read back as written (or cannot be read back); with skip-unchanged,
// the memory could not be read to compare it before erasing.
constexpr int FLAG_PAGE_NOT_ERASABLE = -2;
constexpr int ELEMENT_NOT_VERIFIED = -3;
constexpr int PAGES_NOT_COMPARED = -4;

// What an element write checks besides writing.
struct element_checks {
    bool skip_unchanged; // leave pages that already hold what the write would leave there
    bool verify;         // read the element back and compare it after writing
};

// True when `length` bytes from `address` end inside the 32-bit address space: a wrapped end
// would turn every range check of an element write into nonsense.
inline bool fits_address_space(uint32_t address, uint64_t length) {
    return length == 0 || address + length - 1 <= UINT32_MAX;
}

// Without `force`, an element whose last byte lies outside writeable memory ends the engine call
// with STATUS_USAGE before anything is erased.
void check_element_end_writeable(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                                 uint32_t length);

// Erases (as the DfuSe settings ask) and writes `length` bytes at `address` page by page, in
// chunks of at most `transfer_size` bytes, with the checks that the DfuSe settings ask for.
// Returns 0 or one of the results above (FLAG_PAGE_NOT_ERASABLE and PAGES_NOT_COMPARED before
// anything of the element is erased). Ends the engine call with STATUS_USAGE when, without
// `force`, a page lies outside writeable memory, STATUS_IO_ERROR when a chunk is not written
// whole, besides what the commands (dfuse/commands.h) and the read-back (dfuse/read_back.h) end
// it with.
int write_dfuse_element(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                        uint32_t length, const uint8_t* data, int transfer_size);

// The same with the checks given.
int write_checked_element(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                          uint32_t length, const uint8_t* data, int transfer_size,
                          element_checks checks);
