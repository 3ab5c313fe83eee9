// SPDX-License-Identifier: MIT
#include "product/tolvekstation_flag.h"

#include "core/clock.h"
#include "core/fatal.h"
#include "core/little_endian.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfu/progress.h"
#include "dfuse/commands.h"
#include "dfuse/element.h"
#include "dfuse/memory_layout.h"
#include "dfuse/option_string.h"
#include "dfuse/page_erase.h"
#include "product/tolvekstation.h"

namespace {

constexpr int FLAG_TRANSFER_SIZE = 4;

// The page that the success flag's own write erases (or, after a mass erase, programs).
struct address_range {
    uint64_t begin;
    uint64_t end;
};

address_range flag_page(const dfu_interface& dif) {
    const memory_segment* segment = find_segment(dif.memory_layout.get(), FLAG_PAGE_ADDRESS);
    if (!segment || segment->page_size <= 0)
        return {FLAG_PAGE_ADDRESS, FLAG_PAGE_ADDRESS + uint64_t{ELEMENT_PAGE_SIZE}};
    const auto page_size = static_cast<uint32_t>(segment->page_size);
    const uint64_t begin = FLAG_PAGE_ADDRESS - FLAG_PAGE_ADDRESS % page_size;
    return {begin, begin + page_size};
}

void report_directly(dfuse_context& ctx, const char* text, uint64_t done, uint64_t total) {
    if (ctx.progressCallback)
        ctx.progressCallback(text, done, total);
}

void send_flag_event(dfuse_context& ctx, progress_phase phase, uint64_t done, uint64_t total) {
    send_progress_event(ctx, {phase, FLAG_PAGE_ADDRESS, done, total});
}

// The flag-phase reports follow a pause, so a user sees each of them; without a callback there
// is nobody to see them.
void report_flag_phase(dfuse_context& ctx, const char* text, uint64_t done, uint64_t total) {
    if (!ctx.progressCallback)
        return;
    send_flag_event(ctx, progress_phase::flag_pause, 0, FLAG_REPORT_DELAY_MS);
    dfu_sleep_ms(ctx, FLAG_REPORT_DELAY_MS);
    send_flag_event(ctx, progress_phase::flag, done, total);
    ctx.progressCallback(text, done, total);
}

// The first step of every reverse-order write of the image and its flag: the flag page goes
// before any page of the image, so that a write that fails half-way never lies under an old flag.
bool erase_flag_page_in_reverse_order(dfuse_context& ctx, const dfu_interface& dif,
                                      const memory_segment* last_segment) {
    print_out(ctx, "Attempting to erase FLAG PAGE...\n");
    if (!page_erase_allowed(ctx, last_segment)) {
        print_out(ctx, "ERROR: Unable to erase FLAG PAGE!\n");
        return false;
    }
    erase_flag_page(ctx, dif);
    return true;
}

// In reverse order the image's write erases the flag page first. The standard order does the
// same here, so that an image that fails half-way never lies under the old success flag.
void erase_flag_page_first(dfuse_context& ctx, const dfu_interface& dif) {
    if (!ctx.dfuse_settings.reverse_erase)
        erase_device_page(ctx, dif, FLAG_PAGE_ADDRESS);
}

// With will-reset the device may reset before it confirms the flag's block: the reports claim
// no more than that the flag was sent.
void report_flag_written(dfuse_context& ctx) {
    if (ctx.dfuse_settings.will_reset) {
        print_out(ctx,
                  "Flag sent after firmware update; the device resets without confirming it.\n");
        report_flag_phase(ctx, "Success flag sent, not confirmed", 100, 100);
        return;
    }
    print_out(ctx, "Flag written successfully after firmware update.\n");
    report_flag_phase(ctx, "Success flag written!", 100, 100);
}

// An old flag that cannot be erased (also not by a mass erase, which clears only erasable
// memory) would mark a half-written image as good; a flag that cannot be written would fail only
// after the whole image was. Both are refused before anything is erased, in either order.
void refuse_flag_that_cannot_be_replaced(dfuse_context& ctx, const dfu_interface& dif) {
    const memory_segment* segment = find_segment(dif.memory_layout.get(), FLAG_PAGE_ADDRESS);
    if (!segment || !(segment->access & SEGMENT_ERASABLE)) {
        print_err(ctx, "Page at 0x%08x can not be erased\n", FLAG_PAGE_ADDRESS);
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
    check_element_end_writeable(ctx, dif, FLAG_PAGE_ADDRESS, SUCCESS_FLAG_LENGTH);
}

} // namespace

// An image that the success flag would then mark as good must lie wholly outside the flag page:
// there its bytes would be erased again or overwritten by the flag. An empty image would leave
// a success flag over erased flash. Both are refused before anything is erased, and so is an
// image that ends outside writeable memory (the flag page goes first even in the standard order).
void refuse_image_that_cannot_run(dfuse_context& ctx, const dfu_interface& dif,
                                  const raw_image& image) {
    if (image.length == 0) {
        print_err(ctx, "Refusing to write an empty image: the success flag would mark "
                       "erased flash as valid firmware\n");
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
    if (!fits_address_space(ctx.dfuse_settings.address, static_cast<uint64_t>(image.length))) {
        print_err(ctx,
                  "Refusing to write an image of %lld bytes at 0x%08x: it runs past the "
                  "end of the address space\n",
                  static_cast<long long>(image.length), ctx.dfuse_settings.address);
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
    check_element_end_writeable(ctx, dif, ctx.dfuse_settings.address,
                                static_cast<uint32_t>(image.length));
    const uint64_t begin = ctx.dfuse_settings.address;
    const uint64_t end = begin + static_cast<uint64_t>(image.length);
    const address_range flag = flag_page(dif);
    if (begin < flag.end && end > flag.begin) {
        print_err(ctx,
                  "Refusing to write an image of %lld bytes at 0x%08x: it reaches into the "
                  "success flag page at 0x%08x, which is erased and written after the image\n",
                  static_cast<long long>(image.length), ctx.dfuse_settings.address,
                  static_cast<uint32_t>(flag.begin));
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
    refuse_flag_that_cannot_be_replaced(ctx, dif);
}

engine_result write_image_and_success_flag(dfuse_context& ctx, const dfu_interface& dif,
                                           int transfer_size, const raw_image& image) {
    const auto length = static_cast<uint32_t>(image.length);
    print_out(ctx, "Downloading element to address = 0x%08x, size = %i\n",
              ctx.dfuse_settings.address, static_cast<int>(length));
    erase_flag_page_first(ctx, dif);
    const element_result result = write_checked_element(
        ctx, dif, ctx.dfuse_settings.address, length, image.data, transfer_size,
        {ctx.dfuse_settings.skip_unchanged, ctx.dfuse_settings.verify,
         erase_flag_page_in_reverse_order});
    if (result != element_result::written) {
        report_directly(ctx, "FAIL Writing firmware, aborting, success flag has not been written! ",
                        50, 100);
        print_err(ctx,
                  "Error: Failed to write firmware, aborting, success flag has not been "
                  "written!. Error code: %d\n",
                  static_cast<int>(result));
        return result_of_element(result);
    }
    print_out(ctx, "File downloaded successfully\n");
    report_flag_phase(ctx, "Writing success flag: ", 1, 100);

    uint8_t flag[SUCCESS_FLAG_LENGTH];
    write_le32(flag, SUCCESS_FLAG_VALUE);
    const element_result flag_result =
        write_checked_element(ctx, dif, FLAG_PAGE_ADDRESS, sizeof flag, flag, FLAG_TRANSFER_SIZE,
                              {false, ctx.dfuse_settings.verify, erase_flag_page_in_reverse_order});
    if (flag_result != element_result::written) {
        report_flag_phase(ctx, "FAIL Writing success flag: ", 50, 100);
        print_err(ctx, "Error: Failed to write flag to memory. Error code: %d\n",
                  static_cast<int>(flag_result));
        return engine_failure(STATUS_IO_ERROR, engine_cause::flag_not_written, FLAG_PAGE_ADDRESS);
    }
    report_flag_written(ctx);
    return {};
}

const raw_image_policy tolvekstation_raw_image{refuse_image_that_cannot_run,
                                               write_image_and_success_flag};

// The flag page is kept when it holds data that this call wrote.
void erase_flag_page(dfuse_context& ctx, const dfu_interface& dif) {
    if (page_holds_written_memory(ctx, dif, FLAG_PAGE_ADDRESS)) {
        print_out(ctx, "FLAG PAGE holds data written in this call; not erased\n");
        return;
    }
    send_dfuse_command(ctx, dif, FLAG_PAGE_ADDRESS, ERASE_PAGE);
    print_out(ctx, "Successfully erased FLAG PAGE\n");
}
