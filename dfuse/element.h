// SPDX-License-Identifier: MIT
#pragma once

#include "core/outcome.h"
#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// The step of every page loop of an element write, whatever page size the layout gives.
constexpr uint32_t ELEMENT_PAGE_SIZE = 2048;

// Results of an element write; the messages show them as their numbers.
enum class element_result : int32_t {
    written = 0,
    // In reverse order, the page to erase first may not be erased.
    first_erase_refused = -2,
    // The element was written but does not read back as written (or cannot be read back).
    not_verified = -3,
    // With skip-unchanged, the memory could not be read to compare it before erasing.
    pages_not_compared = -4,
};

// A step that a reverse-order write takes before erasing its own pages, given the segment of
// the element's last byte; false refuses the write before anything is erased.
using reverse_erase_start = bool (*)(dfuse_context& ctx, const dfu_interface& dif,
                                     const struct memory_segment* last_segment);

// What an element write checks and does besides writing.
struct element_checks {
    bool skip_unchanged; // leave pages that already hold what the write would leave there
    bool verify;         // read the element back and compare it after writing
    reverse_erase_start before_reverse_erase = nullptr;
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
// Returns one of the results above (first_erase_refused and pages_not_compared before
// anything of the element is erased). Ends the engine call with STATUS_USAGE when, without
// `force`, a page lies outside writeable memory, STATUS_IO_ERROR when a chunk is not written
// whole, besides what the commands (dfuse/commands.h) and the read-back (dfuse/read_back.h) end
// it with.
element_result write_dfuse_element(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                                   uint32_t length, const uint8_t* data, int transfer_size);

// The same with the checks given.
element_result write_checked_element(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                                     uint32_t length, const uint8_t* data, int transfer_size,
                                     element_checks checks);

// What a failed element write means for the call: STATUS_IO_ERROR with its cause.
engine_result result_of_element(element_result result);
