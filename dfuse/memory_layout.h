// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "usb/memory_segment.h"

#include <cstdint>

struct dfu_interface;

// Reads the layout from a DfuSe interface string and returns it; null when it has no name, no
// address block or no valid entry. It never ends the engine call: an entry it cannot use is said
// on standard error and left out.
segment_list parse_memory_layout(dfuse_context& ctx, const char* text);

// The first entry, in list order, that holds `address`; null when none does.
const memory_segment* find_segment(const memory_segment* list, uint32_t address);
memory_segment* find_segment(memory_segment* list, uint32_t address);

// The start of the page of `segment` that holds `address`: the address with the bits below the
// page size cleared (for the power-of-two page sizes of real devices, rounded down to a page).
uint32_t segment_page_start(const memory_segment& segment, uint32_t address);

// Appends a copy of `segment` (without its successors) at the end of the list. Returns 0.
int add_segment(segment_list& list, const memory_segment& segment);

void free_segment_list(segment_list& list);

// Corrects the layout of a GD32VF103, which reports a wrong page size and count; leaves any
// other device's layout alone. It cannot fail: a layout without the flash segment is said on
// standard error and left as it is.
void fixup_dfuse_layout(dfuse_context& ctx, const dfu_interface& dif, segment_list& layout);
