// SPDX-License-Identifier: MIT
#include "dfu/dfuload.h"
#include "core/context.h"
#include "usb/usb_error.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfu/busy_limit.h"
#include "dfu/progress.h"
#include "dfu/requests.h"

#include <algorithm>

namespace {

// Moves firmware over plain DFU in both directions. An upload requests numbered blocks and writes
// them to a file descriptor until the device sends a short one. A download sends the payload block
// by block, polling the status until each is taken, then sends a zero-length block and follows
// manifestation to its end. Failed transfers of data blocks come back as an engine_result, while a
// failed status request between blocks or a failed completion packet throws through
// end_engine_call, so callers must expect both.
constexpr uint32_t MANIFEST_EXTRA_WAIT_MS = 1000;
// Block numbers are 16 bits wide on the wire.
constexpr uint16_t LAST_BLOCK_NUMBER = 0xffff;
// Returns only with a freshly read status; a failed request throws, so callers need no check of
// their own.
void get_status_during_download(core_context& ctx, const dfu_interface& dif,
                                dfu_status_report& status) {
    const int result = dfu_get_status(dif, status);
    if (result < 0) {
        print_err(ctx, "Error during download get_status (%s)\n", usb_error_name(ctx, result));
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
}

// Polls until the device has taken the block; false when it never does.
bool wait_for_block_taken(core_context& ctx, const dfu_interface& dif, dfu_status_report& status) {
    // The limit starts anew for each block, so a long download is not cut off as long as every
    // single block is taken in time.
    const busy_deadline deadline(ctx);
    // The caller must already have read a status. The error state ends the loop too, so true means
    // only that the device stopped being busy; the caller still has to check bStatus.
    while (status.bState != STATE_DFU_DOWNLOAD_IDLE && status.bState != STATE_DFU_ERROR) {
        if (deadline.expired()) {
            report_busy_limit(ctx, status.bState);
            return false;
        }
        // The device names the time it needs before the next status request. If it asks for 0 ms,
        // the wait is still 5 ms.
        deadline.sleep_within(std::max(status.bwPollTimeout, MIN_POLL_INTERVAL_MS));
        if (ctx.verbose >= 2)
            print_err(ctx, "Poll timeout %i ms\n", static_cast<int>(status.bwPollTimeout));
        get_status_during_download(ctx, dif, status);
    }
    return true;
}

// Covers the states in which polling must go on. Waiting for a reset is not among them, because
// there the device needs the host to act.
bool is_manifesting(uint8_t state) {
    return state == STATE_DFU_MANIFEST_SYNC || state == STATE_DFU_MANIFEST;
}

engine_result reset_after_manifestation(core_context& ctx, const dfu_interface& dif) {
    print_out(ctx, "Resetting USB to switch back to runtime mode\n");
    const int result = libusb_reset_device(dif.handle.get());
    // libusb returns this code when the device has to be enumerated again after the reset. That is
    // expected when it switches to its runtime mode, so it does not count as a failure.
    if (result < 0 && result != LIBUSB_ERROR_NOT_FOUND) {
        print_err(ctx, "error resetting after download (%s)\n", usb_error_name(ctx, result));
        return engine_failure(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
    return {};
}

// Called only once the firmware has been accepted, so the message is printed even when the result
// passed through reports a failed reset.
engine_result finish_download(core_context& ctx, const engine_result& result) {
    print_out(ctx, "Done!\n");
    return result;
}

bool firmware_accepted(core_context& ctx, const dfu_status_report& status) {
    if (status.bState != STATE_DFU_ERROR && status.bStatus == DFU_STATUS_OK)
        return true;
    print_err(ctx, "Firmware was not accepted: %s\n", dfu_status_to_string(status.bStatus));
    return false;
}

// Follows the device from the zero-length block to the end of manifestation.
engine_result follow_manifestation(core_context& ctx, const dfu_interface& dif) {
    const busy_deadline deadline(ctx);
    dfu_status_report status;
    for (;;) {
        const int result = dfu_get_status(dif, status);
        if (result < 0) {
            print_err(ctx, "unable to read DFU status after completion (%s)\n",
                      usb_error_name(ctx, result));
            return engine_failure(STATUS_IO_ERROR, engine_cause::usb_failed);
        }
        print_dfu_status_line(ctx, status);
        // The requested wait comes before the state is examined, so a device that wants a reset
        // gets its time before the reset is sent.
        deadline.sleep_within(status.bwPollTimeout);
        if (!is_manifesting(status.bState)) {
            // A device that ends manifestation in error has not taken the firmware, also when it
            // asks for the reset all the same.
            if (!firmware_accepted(ctx, status))
                return engine_failure(STATUS_IO_ERROR, engine_cause::write_refused);
            if (status.bState == STATE_DFU_MANIFEST_WAIT_RESET)
                return finish_download(ctx, reset_after_manifestation(ctx, dif));
            return finish_download(ctx, {});
        }
        if (deadline.expired()) {
            report_busy_limit(ctx, status.bState);
            return engine_failure(STATUS_IO_ERROR, engine_cause::timed_out);
        }
        // Added to the device's own timeout: one that asks for 0 ms is polled about once a second,
        // which makes some 600 requests before the limit ends the loop.
        deadline.sleep_within(MANIFEST_EXTRA_WAIT_MS);
    }
}

// Shows how far the upload came and leaves the progress line.
void abandon_upload(core_context& ctx, int64_t received, uint64_t expected) {
    report_progress(ctx, "Upload",
                    {progress_phase::upload, 0, static_cast<uint64_t>(received), expected});
    print_out(ctx, "\n");
}

} // namespace

engine_result dfuload_do_upload(core_context& ctx, const dfu_interface& dif, int transfer_size,
                                int expected_size, int fd) {
    // One block's buffer, reused for every request. transfer_size must be from 1 to 65535, since
    // the request carries it in 16 bits.
    const auto buffer = dfu_malloc(ctx, static_cast<size_t>(transfer_size));
    print_out(ctx, "Copying data from DFU device to PC\n");
    // The expected size feeds only the progress display and the closing comparison; it never stops
    // the loop. Zero turns that comparison off.
    const auto expected = static_cast<uint64_t>(expected_size);
    int64_t received = 0;
    engine_result result;
    for (uint16_t block_number = 0;; ++block_number) {
        report_progress(ctx, "Upload",
                        {progress_phase::upload, 0, static_cast<uint64_t>(received), expected});
        const int count =
            dfu_upload(dif.handle.get(), dif.interface_number, static_cast<uint16_t>(transfer_size),
                       block_number, buffer.get());
        if (count < 0) {
            print_err(ctx, "\nError during upload (%s)\n", usb_error_name(ctx, count));
            abandon_upload(ctx, received, expected);
            result = engine_failure(STATUS_IO_ERROR, engine_cause::usb_failed);
            break;
        }
        dfu_file_write_crc(ctx, fd, 0, buffer.get(), count);
        received += count;
        // A short block marks the end. With a transfer size of 2048, 5000 bytes arrive as 2048,
        // 2048 and 904, while 4096 bytes need a third, empty block. The bar then gets the received
        // size as its total, so it ends full whatever was expected.
        if (count < transfer_size) {
            report_progress(ctx, "Upload",
                            {progress_phase::upload, 0, static_cast<uint64_t>(received),
                             static_cast<uint64_t>(received)});
            break;
        }
        // The next block would carry number 0 again: a device that never sends a short block
        // would otherwise fill the disk.
        if (block_number == LAST_BLOCK_NUMBER) {
            print_err(ctx,
                      "\nUpload stopped after block %u: the device has not ended it with a "
                      "short block, and block numbers would wrap\n",
                      block_number);
            abandon_upload(ctx, received, expected);
            result = engine_failure(STATUS_IO_ERROR, engine_cause::protocol);
            break;
        }
    }
    if (received > 0)
        print_out(ctx, "Received a total of %lli bytes\n", static_cast<long long>(received));
    else
        print_out(ctx, "\nFailed.\n");
    // A size mismatch only prints a message; the result stays as the loop left it.
    if (expected_size != 0 && received != expected_size)
        print_err(ctx, "Unexpected number of bytes uploaded from device\n");
    return result;
}

engine_result dfuload_do_dnload(core_context& ctx, const dfu_interface& dif, int transfer_size,
                                const firmware_file& file) {
    print_out(ctx, "Copying data from PC to DFU device\n");
    report_progress(ctx, "Download", {progress_phase::download, 0, 0, 1});
    // The suffix describes the file to the host and is not sent: a 10016-byte file with a 16-byte
    // suffix has a payload of 10000.
    const int64_t payload_size = file.total_size - file.suffix_length;
    int64_t sent = 0;
    uint16_t block_number = 0;
    dfu_status_report status;
    while (sent < payload_size) {
        // Only the last block may be shorter: a payload of 10000 with a transfer size of 4096 goes
        // out as 4096, 4096 and 1808.
        const auto block_size =
            static_cast<uint16_t>(std::min<int64_t>(transfer_size, payload_size - sent));
        const int result = dfu_download(dif.handle.get(), dif.interface_number, block_size,
                                        block_number, file.data.get() + sent);
        if (result < 0) {
            print_err(ctx, "Error during download (%s)\n", usb_error_name(ctx, result));
            return engine_failure(STATUS_IO_ERROR, engine_cause::write_refused);
        }
        get_status_during_download(ctx, dif, status);
        // After 65535 the number wraps to 0 and the download continues, because sent, not the
        // block number, tracks the position in the file.
        ++block_number;
        sent += block_size;
        if (!wait_for_block_taken(ctx, dif, status))
            return engine_failure(STATUS_IO_ERROR, engine_cause::timed_out);
        if (status.bStatus != DFU_STATUS_OK) {
            print_out(ctx, " failed!\n");
            print_dfu_status_line(ctx, status);
            return engine_failure(STATUS_IO_ERROR, engine_cause::write_refused);
        }
        // Adding the block size to the total keeps the bar short of full until the completion
        // packet is out: after a last block of 1808, it shows 10000 of 11808.
        report_progress(ctx, "Download",
                        {progress_phase::download, 0, static_cast<uint64_t>(sent),
                         static_cast<uint64_t>(payload_size + block_size)});
    }
    // The zero-length block tells the device that no more data follows and starts manifestation.
    // It carries the number after the last data block.
    const int result =
        dfu_download(dif.handle.get(), dif.interface_number, 0, block_number, nullptr);
    if (result < 0) {
        print_err(ctx, "Error sending completion packet (%s)\n", usb_error_name(ctx, result));
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
    report_progress(
        ctx, "Download",
        {progress_phase::download, 0, static_cast<uint64_t>(sent), static_cast<uint64_t>(sent)});
    if (ctx.verbose)
        print_out(ctx, "Sent a total of %lli bytes\n", static_cast<long long>(sent));
    return follow_manifestation(ctx, dif);
}
