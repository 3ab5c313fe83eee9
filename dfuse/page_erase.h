// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/dfuse_context.h"
#include "dfuse/memory_layout.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// Pages of erasable memory are erased one by one, unless a mass erase has cleared them already.
bool page_erase_allowed(dfuse_context& ctx, const memory_segment* segment);

// One past the last byte of the device page that holds `address`, as the layout gives it; none
// (UINT64_MAX) when the layout does not tell.
uint64_t device_page_end(const dfu_interface& dif, uint32_t address);

// True when the device page holding `address` holds bytes written earlier in this call.
bool page_holds_written_memory(dfuse_context& ctx, const dfu_interface& dif, uint32_t address);

// Erases the device page holding `address` with ERASE_PAGE (naming `address`), unless it is the
// page erased last or holds bytes written earlier in this call. Returns false when the layout
// does not let the page be erased (or a mass erase did it), true when it counts as erased. A
// failed erase ends the engine call as send_dfuse_command (dfuse/commands.h) does.
bool erase_device_page(dfuse_context& ctx, const dfu_interface& dif, uint32_t address);
