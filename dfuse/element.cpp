// SPDX-License-Identifier: MIT
#include "dfuse/element.h"
#include "dfuse/dfuse_context.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfu/progress.h"
#include "dfuse/commands.h"
#include "dfuse/memory_layout.h"
#include "dfuse/option_string.h"
#include "dfuse/page_erase.h"
#include "dfuse/unchanged_pages.h"
#include "dfuse/verify.h"
#include "dfuse/written_memory.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Report texts are formatted into a buffer of this size.
constexpr size_t REPORT_TEXT_SIZE = 50;

// `format` has to take one int, the page number; text beyond 49 characters is cut off.
void report_page(dfuse_context& ctx, progress_phase phase, const char* format, uint32_t page,
                 uint32_t address, uint64_t done, uint64_t total) {
    char text[REPORT_TEXT_SIZE];
    std::snprintf(text, sizeof text, format, static_cast<int>(page));
    report_progress(ctx, text, {phase, address, done, total});
}

bool writeable(const memory_segment* segment) {
    return segment && (segment->access & SEGMENT_WRITEABLE);
}

// Without `force`, writing outside writeable memory ends the call.
void check_writeable(dfuse_context& ctx, const memory_segment* segment, const char* format,
                     uint32_t address) {
    if (ctx.dfuse_settings.force || writeable(segment))
        return;
    print_err(ctx, format, address);
    print_err(ctx, "\n");
    end_engine_call(STATUS_USAGE, engine_cause::usage);
}

// One piece of an image, cut into pages of ELEMENT_PAGE_SIZE from its own address, not from the
// device's page borders. Pages are numbered from 1, and the last may be shorter. If a page had
// 2048 bytes, 5000 bytes would make 3 pages, the last of 5000 - 4096 = 904.
struct element {
    uint32_t address;
    uint32_t length;
    const uint8_t* data;
    uint32_t pages;
    std::vector<bool> unchanged; // per page, with skip-unchanged only

    uint32_t page_address(uint32_t page) const { return address + (page - 1) * ELEMENT_PAGE_SIZE; }
    uint32_t page_length(uint32_t page) const {
        return page < pages ? ELEMENT_PAGE_SIZE : length - (pages - 1) * ELEMENT_PAGE_SIZE;
    }
    // 64 bits, because a page at the top of the address space ends at 0x100000000, which 32 bits
    // would turn into 0.
    uint64_t page_end(uint32_t page) const {
        return uint64_t{page_address(page)} + page_length(page);
    }
};

// The device pages that element page `page` erases, from the lowest: the one holding the page's
// start, named by that start, and every further one that the page reaches into, named by its own
// start, except one that also holds the next element page's start: that page erases it. Layouts
// with pages smaller than an element page, or elements that start inside a device page, get
// every page erased that they are written into.
std::vector<uint32_t> erase_addresses(const dfu_interface& dif, const element& e, uint32_t page) {
    // Example: with element and device pages of 0x800 bytes and an element at 0x08000400, page 1
    // covers 0x08000400 to 0x08000c00. It names 0x08000400 and stops at 0x08000800, whose device
    // page holds the start of page 2; page 2 erases it. If page 1 were the last, 0x08000800 would
    // be added too.
    std::vector<uint32_t> addresses{e.page_address(page)};
    const uint64_t end = e.page_end(page);
    // device_page_end has to return more than the address it is given, or the loop would not move
    // on.
    for (uint64_t next = device_page_end(dif, addresses.front()); next < end;) {
        const auto address = static_cast<uint32_t>(next);
        const uint64_t next_end = device_page_end(dif, address);
        // A device page that ends exactly at `end` is still erased here, as the next element page
        // starts behind it.
        if (page < e.pages && next_end > end)
            break;
        addresses.push_back(address);
        next = next_end;
    }
    return addresses;
}

enum class erase_order { standard, reverse };

// Without `force` a page outside writeable memory ends the call. Returns whether the element
// page counts as erased.
bool erase_element_page(dfuse_context& ctx, const dfu_interface& dif, const element& e,
                        uint32_t page, erase_order order) {
    const uint32_t page_address = e.page_address(page);
    const memory_segment* segment = find_segment(dif.memory_layout.get(), page_address);
    check_writeable(ctx, segment, "Page at 0x%08x is not writeable", page_address);
    if (!page_erase_allowed(ctx, segment))
        return false;
    std::vector<uint32_t> addresses = erase_addresses(dif, e, page);
    if (order == erase_order::reverse)
        std::reverse(addresses.begin(), addresses.end());
    for (const uint32_t address : addresses)
        erase_device_page(ctx, dif, address);
    return true;
}

// With skip-unchanged, the steps that already hold what the update would leave there: their
// erase report says "Skip" and they are neither erased nor written.
bool skip_step(const element& e, uint32_t page) {
    // The list stays empty without skip-unchanged, so no step is skipped then; page 1 is entry 0.
    return !e.unchanged.empty() && e.unchanged[page - 1];
}

// Reads the element's pages back (after the flag page's erase, which may share a page with it).
// False when they could not be read: nothing of the element has been erased then.
bool find_unchanged(dfuse_context& ctx, const dfu_interface& dif, element& e, int transfer_size) {
    if (!find_unchanged_steps(ctx, dif, e.address, e.length, e.data, transfer_size, e.unchanged)) {
        print_err(ctx, "Cannot compare the memory with the image; nothing of it was erased\n");
        return false;
    }
    const auto skipped = std::count(e.unchanged.begin(), e.unchanged.end(), true);
    print_out(ctx, "%d of %u pages already hold the image and are skipped\n",
              static_cast<int>(skipped), e.pages);
    return true;
}

// The step number is one above the page count, because the first step comes before the erase of
// the last element page: with 3 pages the steps run 4, 3, 2, 1. Without a first step this succeeds
// at once; false means the step refused, and write_checked_element then stops before erasing the
// element.
bool start_reverse_order(dfuse_context& ctx, const dfu_interface& dif, const element& e,
                         const memory_segment* last_segment, reverse_erase_start first_step) {
    print_out(ctx, "\nErasing pages in reverse order...\n");
    if (ctx.verbose == 0)
        report_page(ctx, progress_phase::erase, "Erase page[%03d]", e.pages + 1, e.address, 0,
                    e.length);
    return !first_step || first_step(ctx, dif, last_segment);
}

void erase_in_reverse_order(dfuse_context& ctx, const dfu_interface& dif, const element& e) {
    for (uint32_t page = e.pages; page >= 1; --page) {
        // Counts whole pages up from the end: with 3 pages, page 3 reports one page size and page
        // 1 reports three. Zero was reported by start_reverse_order.
        const uint64_t position = static_cast<uint64_t>(e.pages - page + 1) * ELEMENT_PAGE_SIZE;
        // The skip test comes first, so an unchanged page is not erased. A page that
        // erase_element_page leaves alone is reported as skipped as well.
        if (!skip_step(e, page) && erase_element_page(ctx, dif, e, page, erase_order::reverse)) {
            if (ctx.verbose == 0)
                report_page(ctx, progress_phase::erase, "Erase page[%03d]", page,
                            e.page_address(page), position, e.length);
        } else {
            report_page(ctx, progress_phase::skip, "Skip  page[%03d]", page, e.page_address(page),
                        position, e.length);
        }
    }
}

void erase_in_standard_order(dfuse_context& ctx, const dfu_interface& dif, const element& e) {
    for (uint32_t page = 1; page <= e.pages; ++page) {
        const uint64_t position = static_cast<uint64_t>(page - 1) * ELEMENT_PAGE_SIZE;
        // Here a page that may not be erased gets no report line, unlike in reverse order.
        if (skip_step(e, page))
            report_page(ctx, progress_phase::skip, "Skip  page[%03d]", page, e.page_address(page),
                        position, e.length);
        else if (erase_element_page(ctx, dif, e, page, erase_order::standard) && ctx.verbose == 0)
            report_page(ctx, progress_phase::erase, "Erase page[%03d]", page, e.page_address(page),
                        position, e.length);
    }
}

void write_chunk(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                 const uint8_t* data, uint32_t length) {
    // Needed before each chunk, because write_dfuse_block sends its data as block 2, which lands
    // right at the address pointer.
    send_dfuse_command(ctx, dif, address, SET_ADDRESS);
    const int written = write_dfuse_block(ctx, dif, data, static_cast<int>(length));
    if (written != static_cast<int>(length)) {
        print_err(ctx, "Failed to write whole chunk: %i of %i bytes\n", written,
                  static_cast<int>(length));
        end_engine_call(STATUS_IO_ERROR, engine_cause::write_refused, address);
    }
    // Reached once the device has stored the whole chunk, so a chunk whose write failed is not
    // recorded.
    note_written_memory(ctx.memory, address, length);
}

// Splits each page into chunks that do not cross into the next page. With a page of 904 bytes and
// a transfer size of 512, the chunks are 512 and 392 bytes. A transfer size of 0 would keep the
// inner loop from moving on.
void write_pages(dfuse_context& ctx, const dfu_interface& dif, const element& e,
                 uint32_t transfer_size) {
    for (uint32_t page = 1; page <= e.pages; ++page) {
        if (skip_step(e, page))
            continue;
        const uint32_t page_address = e.page_address(page);
        const uint32_t page_length = e.page_length(page);
        const uint8_t* const page_data = e.data + static_cast<size_t>(page - 1) * ELEMENT_PAGE_SIZE;
        for (uint32_t offset = 0; offset < page_length; offset += transfer_size) {
            const uint32_t chunk = std::min(transfer_size, page_length - offset);
            const uint32_t address = page_address + offset;
            if (ctx.verbose >= 1)
                print_err(ctx, " Download from memory %08x-%08x, size %i\n", address,
                          address + chunk - 1, static_cast<int>(chunk));
            else
                report_page(ctx, progress_phase::write, "Download page[%03d]", page, address,
                            static_cast<uint64_t>(page - 1) * ELEMENT_PAGE_SIZE + offset, e.length);
            write_chunk(ctx, dif, address, page_data + offset, chunk);
        }
    }
}

} // namespace

void check_element_end_writeable(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                                 uint32_t length) {
    // Without this, address + length - 1 would name the byte before the element.
    if (length == 0)
        return;
    const uint32_t last_address = address + length - 1;
    check_writeable(ctx, find_segment(dif.memory_layout.get(), last_address),
                    "Last page at 0x%08x is not writeable", last_address);
}

element_result write_dfuse_element(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                                   uint32_t length, const uint8_t* data, int transfer_size) {
    return write_checked_element(ctx, dif, address, length, data, transfer_size,
                                 {ctx.dfuse_settings.skip_unchanged, ctx.dfuse_settings.verify});
}

// Erases the pages before it writes the first, since neighbouring element pages may share a device
// page and a later erase would wipe what was just written. The comparison comes ahead of these
// erases, verify after the last write. A refused first step, a failed comparison and a failed
// verify come back as results, while a failed write ends the call.
element_result write_checked_element(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                                     uint32_t length, const uint8_t* data, int transfer_size,
                                     element_checks checks) {
    // An empty element has no last page to check, erase or write.
    if (length == 0)
        return element_result::written;
    // The page count rounds up, in 64 bits so that a length near 4 GiB does not overflow: 5000
    // bytes in pages of 2048 would give (5000 + 2047) / 2048 = 3.
    element e{address,
              length,
              data,
              static_cast<uint32_t>((uint64_t{length} + ELEMENT_PAGE_SIZE - 1) / ELEMENT_PAGE_SIZE),
              {}};
    // Done before the first erase, so an element whose end is not writeable is refused while its
    // memory is untouched.
    check_element_end_writeable(ctx, dif, address, length);
    const memory_segment* last_segment =
        find_segment(dif.memory_layout.get(), address + length - 1);

    if (ctx.dfuse_settings.reverse_erase) {
        if (!start_reverse_order(ctx, dif, e, last_segment, checks.before_reverse_erase))
            return element_result::first_erase_refused;
    } else {
        print_out(ctx, "Erasing pages in standard order...\n");
    }
    if (checks.skip_unchanged && !find_unchanged(ctx, dif, e, transfer_size))
        return element_result::pages_not_compared;
    if (ctx.dfuse_settings.reverse_erase)
        erase_in_reverse_order(ctx, dif, e);
    else
        erase_in_standard_order(ctx, dif, e);
    write_pages(ctx, dif, e, static_cast<uint32_t>(transfer_size));
    if (ctx.verbose == 0)
        report_progress(ctx, "Download", {progress_phase::write, address, length, length});
    if (checks.verify)
        return verify_element(ctx, dif, address, length, data, transfer_size);
    return element_result::written;
}

engine_result result_of_element(element_result result) {
    switch (result) {
    case element_result::written:
        return {};
    case element_result::first_erase_refused:
        return engine_failure(STATUS_IO_ERROR, engine_cause::erase_refused);
    case element_result::not_verified:
        return engine_failure(STATUS_IO_ERROR, engine_cause::verify_mismatch);
    // A failed comparison counts as a refused upload, since reading the memory back is what
    // failed.
    case element_result::pages_not_compared:
        return engine_failure(STATUS_IO_ERROR, engine_cause::upload_refused);
    }
    // Reached by a value that is none of the enumerators; the switch has no default, so a compiler
    // can warn about a new one left out.
    return engine_failure(STATUS_IO_ERROR, engine_cause::internal);
}
