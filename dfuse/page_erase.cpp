// SPDX-License-Identifier: MIT
#include "dfuse/page_erase.h"
#include "dfuse/dfuse_context.h"

#include "core/messages.h"
#include "dfuse/commands.h"
#include "dfuse/option_string.h"
#include "dfuse/written_memory.h"

// Works out from the memory layout which device page an address lies in and whether that page
// still needs an erase command. Erasing goes through the permission check, then the page erased
// last, then the record of memory written in this call, and only then reaches the device.
bool page_erase_allowed(dfuse_context& ctx, const memory_segment* segment) {
    return segment && (segment->access & SEGMENT_ERASABLE) && !ctx.dfuse_settings.mass_erase;
}

uint64_t device_page_end(const dfu_interface& dif, uint32_t address) {
    const memory_segment* segment = find_segment(dif.memory_layout.get(), address);
    if (!segment || segment->page_size <= 0)
        return UINT64_MAX;
    // The sum is 64 bits wide, so a page at the top of the address space ends at 0x100000000
    // instead of wrapping to 0.
    const uint64_t end =
        uint64_t{segment_page_start(*segment, address)} + static_cast<uint32_t>(segment->page_size);
    return end > address ? end : UINT64_MAX;
}

bool page_holds_written_memory(dfuse_context& ctx, const dfu_interface& dif, uint32_t address) {
    const memory_segment* segment = find_segment(dif.memory_layout.get(), address);
    if (!segment || segment->page_size <= 0)
        return false;
    return holds_written_memory(ctx.memory, segment_page_start(*segment, address),
                                device_page_end(dif, address));
}

bool erase_device_page(dfuse_context& ctx, const dfu_interface& dif, uint32_t address) {
    const memory_segment* segment = find_segment(dif.memory_layout.get(), address);
    if (!page_erase_allowed(ctx, segment))
        return false;
    const uint32_t start = segment_page_start(*segment, address);
    // Tested before the written-memory check, so continuing within the page just erased prints no
    // message.
    if (start == ctx.recent_erased_page)
        return true;
    if (page_holds_written_memory(ctx, dif, address)) {
        if (ctx.verbose >= 1)
            print_err(ctx, "Page at 0x%08x holds data written in this call; not erased\n", start);
        return true;
    }
    send_dfuse_command(ctx, dif, address, ERASE_PAGE);
    return true;
}
