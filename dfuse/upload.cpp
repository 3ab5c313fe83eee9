// SPDX-License-Identifier: MIT
#include "dfuse/upload.h"
#include "dfuse/dfuse_context.h"
#include "usb/usb_error.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfu/firmware_file.h"
#include "dfu/progress.h"
#include "dfu/requests.h"
#include "dfuse/commands.h"
#include "dfuse/device_layout.h"
#include "dfuse/leave.h"
#include "dfuse/option_string.h"

#include <algorithm>
#include <limits>

namespace {

// Copies device memory to a file descriptor block by block. The option string is parsed first,
// because it decides whether an address is set on the device and how many bytes are wanted. The
// loop then requests consecutive block numbers until the total is reached or the device sends a
// short block. Last, the device is brought back to idle and, if the options ask for it, told to
// leave.
constexpr int64_t DEFAULT_UPLOAD_LIMIT = 16384;
constexpr int64_t MAX_UPLOAD_BYTES = std::numeric_limits<int32_t>::max();
constexpr uint32_t LAST_BLOCK_NUMBER = 0xffff;

// Settles how much to read from the option string's address and points the device there.
int64_t prepare_addressed_upload(dfuse_context& ctx, const dfu_interface& dif, int64_t total) {
    const segment_list layout = load_device_layout(ctx, dif);
    if (!layout) {
        print_err(ctx, "Failed to parse memory layout\n");
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
    const uint32_t address = ctx.dfuse_settings.address;
    const memory_segment* segment = find_segment(layout.get(), address);
    // With force the check is skipped even when no segment holds the address, so segment can still
    // be null below.
    if (!ctx.dfuse_settings.force && (!segment || !(segment->access & SEGMENT_READABLE))) {
        print_err(ctx, "Page at 0x%08x is not readable\n", address);
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
    if (total == 0) {
        if (segment) {
            // last_address is inclusive, hence the 1: from 0x08000000 to 0x08003fff gives 16384
            // bytes. The 64-bit type keeps the sum from wrapping.
            total = int64_t{segment->last_address} - address + 1;
            print_out(ctx, "Limiting upload to end of memory segment, %lli bytes\n",
                      static_cast<long long>(total));
        } else {
            total = DEFAULT_UPLOAD_LIMIT;
            print_out(ctx, "Limiting upload to %i bytes\n", static_cast<int>(total));
        }
    }
    send_dfuse_command(ctx, dif, address, SET_ADDRESS);
    // The address command is a download request, and an upload has to start from dfuIDLE, so the
    // device is returned there before the first block.
    dfu_abort_to_idle(ctx, dif);
    return total;
}

// No address command is sent here, so the device's address pointer stays as it was.
int64_t prepare_unaddressed_upload(dfuse_context& ctx, int64_t total) {
    if (total == 0) {
        print_err(ctx, "Unbound upload not supported on DfuSe devices\n");
        total = DEFAULT_UPLOAD_LIMIT;
    }
    print_out(ctx, "Limiting default upload to %lli bytes\n", static_cast<long long>(total));
    return total;
}

// Block numbers are 16 bits on the wire: past the last one the device would be asked for
// memory from the start of the upload again.
engine_result stop_before_block_numbers_wrap(dfuse_context& ctx) {
    print_err(ctx,
              "Upload stopped after block %u: block numbers would wrap; read the rest "
              "with an upload from the next address\n",
              LAST_BLOCK_NUMBER);
    return engine_failure(STATUS_IO_ERROR, engine_cause::internal);
}

} // namespace

engine_result dfuse_do_upload(dfuse_context& ctx, const dfu_interface& dif, int transfer_size,
                              int fd, const char* dfuse_options) {
    const auto buffer = dfu_malloc(ctx, static_cast<size_t>(transfer_size));
    if (dfuse_options)
        parse_dfuse_option_string(ctx, dfuse_options);
    // A length of 0 means not given, and both helpers replace it with a limit of their own.
    const int64_t total = ctx.dfuse_settings.address_present
                              ? prepare_addressed_upload(ctx, dif, ctx.dfuse_settings.length)
                              : prepare_unaddressed_upload(ctx, ctx.dfuse_settings.length);

    report_progress(ctx, "Upload", {progress_phase::upload, ctx.dfuse_settings.address, 0, 1});
    int64_t received = 0;
    for (uint32_t block = DFUSE_DATA_BLOCK;; ++block) {
        // The counter is wider than the 16-bit block number, so the value after 0xffff can be seen
        // here before the cast below would turn it into 0.
        if (block > LAST_BLOCK_NUMBER)
            return stop_before_block_numbers_wrap(ctx);
        // The last request is cut to what remains: a total of 5000 with 2048-byte transfers asks
        // for 2048, 2048 and 904.
        const auto asked =
            static_cast<uint16_t>(std::min<int64_t>(transfer_size, total - received));
        const int count = dfu_upload(dif.handle.get(), dif.interface_number, asked,
                                     static_cast<uint16_t>(block), buffer.get());
        if (count < 0) {
            print_err(ctx, "dfuse_upload: libusb_control_transfer returned %d (%s)\n", count,
                      usb_error_name(ctx, count));
            return engine_failure(STATUS_IO_ERROR, engine_cause::usb_failed);
        }
        // Each block is written as it arrives, so a later failure leaves the earlier blocks in the
        // file.
        dfu_file_write_crc(ctx, fd, 0, buffer.get(), count);
        received += count;
        if (received > MAX_UPLOAD_BYTES) {
            print_err(ctx, "Received too many bytes\n");
            end_engine_call(STATUS_SOFTWARE, engine_cause::internal);
        }
        // A short block is how a DFU device ends an upload, so it stops the loop even when total
        // has not been reached.
        if (count < asked || received >= total)
            break;
        report_progress(ctx, "Upload",
                        {progress_phase::upload, ctx.dfuse_settings.address,
                         static_cast<uint64_t>(received), static_cast<uint64_t>(total)});
    }
    // The received count also serves as the total, so an upload that ended early is still reported
    // as complete.
    report_progress(ctx, "Upload",
                    {progress_phase::upload, ctx.dfuse_settings.address,
                     static_cast<uint64_t>(received), static_cast<uint64_t>(received)});
    // After a full last block the device still waits for another upload request; the abort ends
    // that before any leave request.
    dfu_abort_to_idle(ctx, dif);
    if (ctx.dfuse_settings.leave)
        dfuse_do_leave(ctx, &dif, dfuse_options);
    return {};
}
