// SPDX-License-Identifier: MIT
#include "engine/run_sequence.h"
#include "engine/engine_context.h"
#include "usb/usb_error.h"

#include "core/clock.h"
#include "core/fatal.h"
#include "core/file_descriptor.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfu/busy_limit.h"
#include "dfu/dfuload.h"
#include "dfu/requests.h"
#include "dfuse/download.h"
#include "dfuse/leave.h"
#include "dfuse/multiple_alt.h"
#include "dfuse/upload.h"
#include "usb/probe.h"

#include <algorithm>
#include <fcntl.h>

namespace {

// The timeout that goes with each detach request, before the operation and after it.
constexpr uint16_t DETACH_TIMEOUT_MS = 1000;
// The pause between two probes while choose_device waits for a device; without it the loop would
// probe without rest.
constexpr uint32_t WAIT_PROBE_INTERVAL_MS = 20;
// wLength of a control transfer is 16 bits wide.
constexpr uint32_t MAX_TRANSFER_SIZE = 0xffff;
// A healthy device is idle after one abort or clear; one that keeps falling back is broken.
constexpr int MAX_RECOVERY_ATTEMPTS = 10;

// Prints the message with a newline and ends the call. It does not return, so callers go on as if
// their check had passed. The default cause fits failed USB requests; other failures must name
// theirs.
[[noreturn]] void fail(engine_context& ctx, engine_status status, const char* message,
                       engine_cause cause = engine_cause::usb_failed) {
    print_err(ctx, "%s\n", message);
    end_engine_call(status, cause);
}

// `ending` follows the message before its newline: some callers end it with an empty line.
[[noreturn]] void fail_more_than_one_device(engine_context& ctx, const char* ending) {
    print_err(ctx,
              "More than one DFU capable USB device found! Try `--list' and specify the serial "
              "number or disconnect all but one device%s\n",
              ending);
    end_engine_call(STATUS_IO_ERROR, engine_cause::several_devices);
}

// The format needs exactly one %s, for the name of the libusb error, and no newline of its own,
// since one is printed after it.
[[noreturn]] void fail_libusb(engine_context& ctx, engine_status status, const char* format,
                              int libusb_result) {
    print_err(ctx, format, usb_error_name(ctx, libusb_result));
    print_err(ctx, "\n");
    end_engine_call(status, engine_cause::usb_failed);
}

// Counts interface records, not devices: one device can contribute several, for instance one for
// each alternate setting. An empty list gives 0.
int count_records(engine_context& ctx) {
    int count = 0;
    for (const dfu_interface* record = ctx.dfu_root.get(); record;
         record = record->next_interface.get())
        ++count;
    return count;
}

// The state of one run: the chosen record and what the sequence settles along the way.
struct run {
    run(const core_context& ctx, call_settings& call) : settings(call), status_waits(ctx) {}

    // Borrowed from the caller of run_sequence, and must outlive the run.
    call_settings& settings;
    // Points into the list that ctx.dfu_root owns, so it has to be dropped before that list is
    // released and set again after a new probe. It is null until choose_device succeeds.
    dfu_interface* record = nullptr;
    // Match values, not device IDs: MATCH_NONE (left by a detach or by "-d ,...") and IDs past
    // 16 bits must stay what they are, so that no file is taken for them.
    int32_t runtime_vendor = 0;
    int32_t runtime_product = 0;
    // Stays 0 until settle_transfer_size has chosen and checked a value; the operations rely on
    // that having happened.
    int transfer_size = 0;
    // The status replies before the operation may ask for poll timeouts of hours; together they
    // sleep no longer than a busy loop may.
    const busy_deadline status_waits;

    // The file's version counts for a download only; in the other modes no file contents are being
    // sent.
    bool is_dfuse_file() const {
        return settings.mode == engine_mode::download && settings.file.bcdDFU == DFU_VERSION_DFUSE;
    }
    bool is_dfuse_device() const {
        return record->func_descriptor.bcdDFUVersion == DFU_VERSION_DFUSE;
    }
    // Chooses between the DfuSe and the plain DFU functions. A DfuSe device, the -s option or a
    // DfuSe file to download is each enough, so -s forces this route even on a device that reports
    // another version. It needs the record to be set.
    bool takes_dfuse_route() const {
        return is_dfuse_device() || settings.dfuse_options ||
               ((settings.mode == engine_mode::download || settings.mode == engine_mode::leave) &&
                is_dfuse_file());
    }
    libusb_device_handle* handle() const { return record->handle.get(); }
};

// Returns false when there is no device and the call does not wait for one.
bool choose_device(engine_context& ctx, run& r) {
    // The list is examined before any probe here, so the caller must have probed already;
    // otherwise a call without --wait would report no device at once. With --wait the loop has no
    // time limit.
    while (!ctx.dfu_root) {
        if (!r.settings.wait_device) {
            print_err(ctx, "No DFU capable USB device available\n");
            return false;
        }
        dfu_sleep_ms(ctx, WAIT_PROBE_INTERVAL_MS);
        probe_devices(ctx);
    }
    // A DfuSe file can address several alternate settings, so its download may start with several
    // records, provided that dfuse_multiple_alt accepts the list. Every other call needs exactly
    // one record.
    if (r.is_dfuse_file() && dfuse_multiple_alt(ctx.dfu_root.get()))
        print_out(ctx, "Multiple alternate interfaces for DfuSe file\n");
    else if (r.is_dfuse_file() || count_records(ctx) > 1)
        fail_more_than_one_device(ctx, "\n");
    r.record = ctx.dfu_root.get();
    return true;
}

// The record takes ownership of the handle, and only when the open succeeded. The libusb result
// goes back to the caller, which words the message.
int open_record(dfu_interface& record) {
    libusb_device_handle* handle = nullptr;
    const int result = libusb_open(record.device.get(), &handle);
    if (result == 0)
        record.handle.reset(handle);
    return result;
}

void print_attributes(engine_context& ctx, const dfu_functional_descriptor& descriptor) {
    print_out(ctx, "DFU attributes: (0x%02x)", descriptor.bmAttributes);
    const char* const names[] = {" bitCanDnload", " bitCanUpload", " bitManifestationTolerant",
                                 " bitWillDetach"};
    // The names stand in bit order, so the index selects both mask and text: 0x0b has bits 0, 1
    // and 3 and prints bitCanDnload, bitCanUpload and bitWillDetach.
    for (int bit = 0; bit < 4; ++bit)
        if (descriptor.bmAttributes & (1 << bit))
            print_out(ctx, "%s", names[bit]);
    print_out(ctx, "\n");
    print_out(ctx, "Detach timeout %d ms\n", descriptor.wDetachTimeOut);
}

void open_device(engine_context& ctx, run& r) {
    print_out(ctx, "Opening DFU capable USB device...\n");
    // From here on r.handle() is usable; the claim, the status requests and the transfers all go
    // through it.
    const int result = open_record(*r.record);
    if (result != 0)
        fail_libusb(ctx, STATUS_IO_ERROR, "Cannot open device: %s", result);
    print_out(ctx, "Device ID %04x:%04x\n", r.record->vendor_id, r.record->product_id);
    print_out(ctx, "%s", r.record->interface_number != 0 ? "Run-Time device" : "Device");
    print_out(ctx, " DFU version %04x\n", r.record->func_descriptor.bcdDFUVersion);
    if (ctx.verbose >= 1)
        print_attributes(ctx, r.record->func_descriptor);
}

// A device already in DFU mode does not show its run-time IDs, so those given with -d stand in for
// them, and its own IDs where -d left a half open. With "-d 1234:5678", check_file_ids then
// accepts a file for 1234:5678 although the device reports other IDs now.
void remember_runtime_ids_of_dfu_device(engine_context& ctx, run& r) {
    r.runtime_vendor = ctx.match_vendor < 0 ? r.record->vendor_id : ctx.match_vendor;
    r.runtime_product = ctx.match_product < 0 ? r.record->product_id : ctx.match_product;
}

// A run-time interface may not implement GETSTATUS at all; its stall then means appIDLE.
dfu_status_report read_status(engine_context& ctx, const run& r, bool stall_means_app_idle) {
    print_out(ctx, "Determining device status...\n");
    dfu_status_report status;
    const int result = dfu_get_status(*r.record, status);
    // Only a stall is read this way, and only on a run-time interface; any other error, or a stall
    // in DFU mode, ends the call.
    if (stall_means_app_idle && result == LIBUSB_ERROR_PIPE) {
        print_out(ctx, "Device does not implement get_status, assuming appIDLE\n");
        // An appIDLE report without a poll timeout sends leave_runtime_mode down the detach path
        // with no extra wait.
        return {DFU_STATUS_OK, 0, STATE_APP_IDLE, 0};
    }
    if (result < 0)
        fail_libusb(ctx, STATUS_IO_ERROR, "error get_status: %s", result);
    print_dfu_status_line(ctx, status);
    return status;
}

// Reads the status and waits the poll timeout that it asks for.
dfu_status_report determine_status(engine_context& ctx, const run& r, bool stall_means_app_idle) {
    const dfu_status_report status = read_status(ctx, r, stall_means_app_idle);
    r.status_waits.sleep_within(status.bwPollTimeout);
    return status;
}

void sleep_seconds(engine_context& ctx, int32_t seconds) {
    // UINT32_MAX / 1000 is 4294967, the most seconds whose milliseconds still fit in 32 bits. A
    // longer --detach-delay is cut to that instead of wrapping to a short sleep.
    constexpr int32_t MAX_SECONDS = static_cast<int32_t>(UINT32_MAX / 1000);
    if (seconds > 0)
        dfu_sleep_ms(ctx, static_cast<uint32_t>(std::min(seconds, MAX_SECONDS)) * 1000);
}

// Detaches a run-time device and finds it again in DFU mode. Returns false when the call ends
// with the detach.
bool detach_and_find_again(engine_context& ctx, run& r) {
    print_out(ctx, "Device really in Run-Time Mode, send DFU detach request...\n");
    // A failed request is reported but does not end the call; when the call goes on, the probe
    // below decides whether a device has come up in DFU mode.
    if (dfu_detach(r.handle(), r.record->interface_number, DETACH_TIMEOUT_MS) < 0)
        print_err(ctx, "error detaching\n");
    // A device with this attribute leaves the bus by itself after the request. Any other waits for
    // the host to reset it.
    if (r.record->func_descriptor.bmAttributes & USB_DFU_WILL_DETACH) {
        print_out(ctx, "Device will detach and reattach...\n");
    } else {
        print_out(ctx, "Resetting USB...\n");
        const int result = libusb_reset_device(r.handle());
        // libusb answers NOT_FOUND when the device has to be enumerated anew, which is the
        // expected effect of this reset.
        if (result < 0 && result != LIBUSB_ERROR_NOT_FOUND)
            fail_libusb(ctx, STATUS_IO_ERROR, "error resetting after detach: %s", result);
    }
    // The order matters: r.handle() reads through the record, so the release comes first, and the
    // pointer is cleared before the records behind it are dropped.
    libusb_release_interface(r.handle(), r.record->interface_number);
    r.record = nullptr;
    disconnect_devices(ctx);
    if (r.settings.mode == engine_mode::detach)
        return false;

    // Gives the device time to come back on the bus, 5 seconds unless --detach-delay says
    // otherwise.
    sleep_seconds(ctx, r.settings.detach_delay);
    // The run-time pair no longer applies, while the DFU-mode pair from -d still does. The IDs the
    // device had before the detach survive in the run, where leave_runtime_mode stored them for
    // check_file_ids.
    ctx.match_vendor = ctx.match_product = MATCH_NONE;
    probe_devices(ctx);
    if (!ctx.dfu_root)
        fail(ctx, STATUS_IO_ERROR, "Lost device after RESET?", engine_cause::device_left);
    if (count_records(ctx) > 1)
        fail_more_than_one_device(ctx, "");
    print_out(ctx, "Opening DFU USB Device...\n");
    // The new record has no handle yet, so it must be opened before claim_dfu_interface uses it.
    r.record = ctx.dfu_root.get();
    if (open_record(*r.record) != 0)
        fail(ctx, STATUS_IO_ERROR, "Cannot open device");
    return true;
}

// Brings a run-time interface into DFU mode. Returns false when the call ends with the detach.
bool leave_runtime_mode(engine_context& ctx, run& r) {
    // Saved first, because a detach discards this record and the device may return with other IDs.
    r.runtime_vendor = r.record->vendor_id;
    r.runtime_product = r.record->product_id;
    print_out(ctx, "Claiming USB DFU (Run-Time) Interface...\n");
    // The status request below is addressed to this interface, so it is claimed before anything is
    // sent.
    int result = libusb_claim_interface(r.handle(), r.record->interface_number);
    if (result < 0) {
        print_err(ctx, "Cannot claim interface %d: %s\n", r.record->interface_number,
                  usb_error_name(ctx, result));
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
    if (r.record->interface_number != 0 || (r.record->mode_flags & IF_FLAG_SET_ALT)) {
        print_out(ctx, "Setting Alternate Interface zero...\n");
        result = libusb_set_interface_alt_setting(r.handle(), r.record->interface_number, 0);
        if (result < 0)
            fail_libusb(ctx, STATUS_IO_ERROR, "Cannot set alternate interface zero: %s", result);
    }
    const dfu_status_report status = determine_status(ctx, r, true);
    // These two states prove that the application is still running. In any other state the device
    // already speaks DFU, and a detach would be out of place.
    if (status.bState == STATE_APP_IDLE || status.bState == STATE_APP_DETACH)
        return detach_and_find_again(ctx, r);

    if (status.bState == STATE_DFU_ERROR) {
        print_out(ctx, "dfuERROR, clearing status\n");
        if (dfu_clear_status(r.handle(), r.record->interface_number) < 0)
            fail(ctx, STATUS_IO_ERROR, "error clear_status");
    }
    print_err(ctx, "WARNING: Device already in DFU mode? (bState=%d %s)\n", status.bState,
              dfu_state_name_or_unknown(status.bState));
    // claim_dfu_interface claims the interface again, so both ways out that return true leave it
    // unclaimed, with an open handle in the record.
    libusb_release_interface(r.handle(), r.record->interface_number);
    return true;
}

// Expects an open handle on an interface not yet claimed, whether the device was found in DFU mode
// or brought there by leave_runtime_mode.
void claim_dfu_interface(engine_context& ctx, run& r) {
    print_out(ctx, "Claiming USB DFU Interface...\n");
    int result = libusb_claim_interface(r.handle(), r.record->interface_number);
    if (result < 0)
        fail_libusb(ctx, STATUS_IO_ERROR, "Cannot claim interface - %s", result);
    // libusb requires the interface to be claimed before its alternate setting is changed.
    if (r.record->mode_flags & IF_FLAG_SET_ALT) {
        print_out(ctx, "Setting Alternate Interface #%d ...\n", r.record->alt_setting);
        result = libusb_set_interface_alt_setting(r.handle(), r.record->interface_number,
                                                  r.record->alt_setting);
        if (result < 0)
            fail_libusb(ctx, STATUS_IO_ERROR, "Cannot set alternate interface: %s", result);
    }
}

// The device is between blocks in these states and accepts an abort, which takes it back to
// dfuIDLE.
bool is_unfinished_transfer(uint8_t state) {
    return state == STATE_DFU_DOWNLOAD_IDLE || state == STATE_DFU_UPLOAD_IDLE;
}

// An earlier call ended while the device was still carrying out a block or a command. It takes
// no abort now, only status requests, which move it on to dfuDNLOAD-IDLE or dfuERROR.
bool is_operation_in_progress(uint8_t state) {
    return state == STATE_DFU_DOWNLOAD_SYNC || state == STATE_DFU_DOWNLOAD_BUSY;
}

[[noreturn]] void give_up_recovery(engine_context& ctx, uint8_t state) {
    print_err(ctx, "Device is still in state %s after %d attempts to reset it, giving up\n",
              dfu_state_name_or_unknown(state), MAX_RECOVERY_ATTEMPTS);
    end_engine_call(STATUS_PROTOCOL, engine_cause::protocol);
}

// An operation of an earlier call may take as long as any operation: it is waited for by time,
// at the poll timeouts the device asks for, and asked about once more after the last wait.
void wait_for_operation_in_progress(engine_context& ctx, const run& r,
                                    const dfu_status_report& status, bool& announced) {
    // The flag belongs to drive_to_idle and lasts for its whole loop, so the message appears once
    // however many polls follow.
    if (!announced)
        print_out(ctx, "Waiting for the operation in progress\n");
    announced = true;
    // Checked before the sleep, not after it: the wait that uses up the time is still followed by
    // one more status request, which may find the operation finished.
    if (r.status_waits.expired()) {
        print_err(ctx,
                  "Device still busy with an operation of an earlier call (state %s) after "
                  "waiting %d seconds for it, giving up\n",
                  dfu_state_name_or_unknown(status.bState), static_cast<int>(BUSY_LIMIT_MS / 1000));
        end_engine_call(STATUS_PROTOCOL, engine_cause::protocol);
    }
    // The minimum keeps a device that reports a timeout of 0 from being polled without pause.
    r.status_waits.sleep_within(std::max(status.bwPollTimeout, MIN_POLL_INTERVAL_MS));
}

// Waits for an operation still in progress, aborts an unfinished transfer or clears an error
// until the device settles. A device that keeps falling back after an abort or a clear is
// given up after a few attempts.
dfu_status_report drive_to_idle(engine_context& ctx, const run& r) {
    bool announced = false;
    // The counter moves only on an abort or a clear. Polls of a busy device do not use up
    // attempts; they are limited by time.
    for (int attempt = 0;;) {
        const dfu_status_report status = read_status(ctx, r, false);
        // By now the device should have left its application, so a run-time state means that the
        // detach had no effect.
        if (status.bState == STATE_APP_IDLE || status.bState == STATE_APP_DETACH)
            fail(ctx, STATUS_PROTOCOL, "Device still in Run-Time Mode!", engine_cause::protocol);
        if (is_operation_in_progress(status.bState)) {
            wait_for_operation_in_progress(ctx, r, status, announced);
            continue;
        }
        r.status_waits.sleep_within(status.bwPollTimeout);
        const bool unfinished = is_unfinished_transfer(status.bState);
        // Any remaining state, dfuIDLE above all, counts as settled. Its report may still carry a
        // bad bStatus, which clear_bad_status handles.
        if (!unfinished && status.bState != STATE_DFU_ERROR)
            return status;
        // The old value is compared: the first ten unsettled replies see 0 to 9 and are each
        // followed by an abort or a clear, and the eleventh sees 10 and gives up.
        if (attempt++ == MAX_RECOVERY_ATTEMPTS)
            give_up_recovery(ctx, status.bState);
        // The two remedies are not interchangeable: a device in dfuERROR leaves that state through
        // a clear status request, not through an abort.
        if (unfinished) {
            print_out(ctx, "Aborting previous incomplete transfer\n");
            if (dfu_abort(r.handle(), r.record->interface_number) < 0)
                fail(ctx, STATUS_IO_ERROR, "can't send DFU_ABORT");
        } else {
            print_out(ctx, "Clearing status\n");
            if (dfu_clear_status(r.handle(), r.record->interface_number) < 0)
                fail(ctx, STATUS_IO_ERROR, "error clear_status");
        }
    }
}

// Takes the report of drive_to_idle, whose state is settled but whose status may still record an
// error. One clear is tried, and a status that stays bad ends the call.
void clear_bad_status(engine_context& ctx, const run& r, const dfu_status_report& status) {
    if (status.bStatus == DFU_STATUS_OK)
        return;
    print_out(ctx, "WARNING: DFU Status: '%s'\n", dfu_status_to_string(status.bStatus));
    dfu_status_report cleared;
    // The status is read again only if the clear went through, and either failure gives the same
    // message.
    if (dfu_clear_status(r.handle(), r.record->interface_number) < 0 ||
        dfu_get_status(*r.record, cleared) < 0)
        fail(ctx, STATUS_IO_ERROR, "USB communication error");
    if (cleared.bStatus != DFU_STATUS_OK) {
        print_err(ctx, "Status is not OK: %d\n", cleared.bStatus);
        end_engine_call(STATUS_PROTOCOL, engine_cause::protocol);
    }
    r.status_waits.sleep_within(cleared.bwPollTimeout);
}

// Picks the block size: -t if given, else the size the device reports, else a usage error. The
// result is then raised to the packet size of endpoint 0 if smaller and refused above 65535. With
// 2048 reported, no -t gives 2048, and -t 32 on a 64-byte endpoint gives 64.
void settle_transfer_size(engine_context& ctx, run& r) {
    const dfu_functional_descriptor& descriptor = r.record->func_descriptor;
    print_out(ctx, "DFU mode device DFU version %04x\n", descriptor.bcdDFUVersion);
    if (!r.is_dfuse_device() && r.settings.dfuse_options)
        print_out(ctx, "Warning: DfuSe option used on non-DfuSe device\n");
    int transfer_size = r.settings.transfer_size;
    if (descriptor.wTransferSize != 0) {
        print_out(ctx, "Device returned transfer size %i\n", descriptor.wTransferSize);
        if (transfer_size != 0)
            print_out(ctx, "Warning: Overriding device-reported transfer size\n");
        else
            transfer_size = descriptor.wTransferSize;
    } else if (transfer_size == 0) {
        fail(ctx, STATUS_USAGE, "Transfer size must be specified", engine_cause::usage);
    }
    // The cast cannot turn a negative size into a huge one, since parse_options accepts -t from 0
    // upwards only.
    if (static_cast<unsigned int>(transfer_size) < r.record->max_packet_size0) {
        transfer_size = r.record->max_packet_size0;
        print_out(ctx, "Adjusted transfer size to %i\n", transfer_size);
    }
    // A larger size would be cut to 16 bits on the wire and the blocks would no longer line up.
    if (static_cast<unsigned int>(transfer_size) > MAX_TRANSFER_SIZE) {
        // For example, 70000 would go out as 4464, which is 70000 minus 65536.
        print_err(ctx, "Transfer size %d is out of range: a transfer carries 1 to %u bytes\n",
                  transfer_size, MAX_TRANSFER_SIZE);
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
    r.transfer_size = transfer_size;
}

// The 16-bit file ID is widened for the comparison and the device value is not cut, so a match
// value of 0x10483 does not pass for 0x0483.
bool id_accepts(uint16_t file_id, int32_t device_id) {
    return file_id == FILE_ID_ANY || file_id == device_id;
}

void check_file_ids(engine_context& ctx, const run& r) {
    const firmware_file& file = r.settings.file;
    // Vendor and product must fit the same pair: a vendor that fits the run-time IDs and a product
    // that fits only the DFU-mode IDs do not add up to a match.
    const bool runtime_match = id_accepts(file.idVendor, r.runtime_vendor) &&
                               id_accepts(file.idProduct, r.runtime_product);
    const bool dfu_match = id_accepts(file.idVendor, r.record->vendor_id) &&
                           id_accepts(file.idProduct, r.record->product_id);
    if (runtime_match || dfu_match)
        return;
    print_err(ctx, "Error: File ID %04x:%04x does not match device (%04x:%04x or %04x:%04x)\n",
              file.idVendor, file.idProduct, r.runtime_vendor, r.runtime_product,
              r.record->vendor_id, r.record->product_id);
    end_engine_call(STATUS_USAGE, engine_cause::usage);
}

// A failed transfer has said why; the call ends with its result.
int32_t ended_call_if_failed(const engine_result& result) {
    if (!result.ok())
        end_engine_call(result);
    return STATUS_OK;
}

int32_t upload(engine_context& ctx, const run& r) {
    const char* path = r.settings.file.path;
    // O_EXCL makes the open fail if the path exists, so an upload does not overwrite an earlier
    // file.
    const file_descriptor output(open(path, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0666));
    if (output.get() < 0) {
        print_system_error_prefix(ctx);
        print_err(ctx, "Cannot open file %s for writing\n", path);
        // This failure is returned, not ended through end_engine_call; run_sequence hands it on
        // and skips the final reset.
        return STATUS_CANT_CREATE;
    }
    // The plain route gets the --upload-size value, the DfuSe route the -s options instead.
    if (r.takes_dfuse_route())
        return ended_call_if_failed(dfuse_do_upload(ctx, *r.record, r.transfer_size, output.get(),
                                                    r.settings.dfuse_options));
    return ended_call_if_failed(
        dfuload_do_upload(ctx, *r.record, r.transfer_size, r.settings.upload_size, output.get()));
}

int32_t download(engine_context& ctx, const run& r) {
    // Done before the first transfer, so a file for another device is refused while the flash is
    // still untouched.
    check_file_ids(ctx, r);
    // The DfuSe route receives the head of the record list, from which it can reach the other
    // alternate settings a file may address. The plain route works on the chosen record alone.
    if (r.takes_dfuse_route())
        return ended_call_if_failed(dfuse_do_dnload(ctx, *ctx.dfu_root, r.transfer_size,
                                                    r.settings.file, r.settings.dfuse_options));
    return ended_call_if_failed(
        dfuload_do_dnload(ctx, *r.record, r.transfer_size, r.settings.file));
}

int32_t leave(engine_context& ctx, const run& r) {
    // Plain DFU has no such command, so leaving needs a DfuSe device or the -s option.
    if (!r.takes_dfuse_route())
        fail(ctx, STATUS_IO_ERROR, "Non-dfuse leave unsupported", engine_cause::usage);
    return dfuse_do_leave(ctx, r.record, r.settings.dfuse_options) < 0 ? STATUS_FAILED : STATUS_OK;
}

// A failure is printed and not returned, so a detach call still ends with STATUS_OK and
// reset_at_end still goes on to its reset.
void detach_device(engine_context& ctx, const run& r) {
    if (dfu_detach(r.handle(), r.record->interface_number, DETACH_TIMEOUT_MS) < 0)
        print_err(ctx, "can't detach\n");
}

int32_t carry_out_operation(engine_context& ctx, const run& r) {
    switch (r.settings.mode) {
    // Only a device found to be in DFU mode already gets here; for one in run-time mode the call
    // ended inside detach_and_find_again.
    case engine_mode::detach:
        detach_device(ctx, r);
        return STATUS_OK;
    case engine_mode::upload:
        return upload(ctx, r);
    case engine_mode::download:
        return download(ctx, r);
    default: // leave, the only mode left for the run sequence
        return leave(ctx, r);
    }
}

int32_t reset_at_end(engine_context& ctx, const run& r) {
    detach_device(ctx, r);
    print_out(ctx, "Resetting USB to switch back to Run-Time mode\n");
    const int result = libusb_reset_device(r.handle());
    // As after the first detach, NOT_FOUND means that the device is enumerated anew and counts as
    // success.
    if (result < 0 && result != LIBUSB_ERROR_NOT_FOUND) {
        print_err(ctx, "error resetting after download: %s\n", usb_error_name(ctx, result));
        return STATUS_IO_ERROR;
    }
    return STATUS_OK;
}

} // namespace

// Runs one operation from the probed list to the final status. Each step depends on the one
// before: a record is chosen and opened, brought into DFU mode, claimed, driven to a settled state
// and given a transfer size, and only then is data moved.
int32_t run_sequence(engine_context& ctx, call_settings& settings) {
    run r{ctx, settings};
    if (!choose_device(ctx, r))
        end_engine_call(STATUS_IO_ERROR, engine_cause::no_device);
    open_device(ctx, r);
    // Either branch fills in the run-time IDs that a download later checks the file against.
    if (r.record->mode_flags & IF_FLAG_DFU_MODE)
        remember_runtime_ids_of_dfu_device(ctx, r);
    else if (!leave_runtime_mode(ctx, r))
        return STATUS_OK;

    claim_dfu_interface(ctx, r);
    // The argument is evaluated first, so unfinished work is aborted or waited out before the
    // leftover status is judged.
    clear_bad_status(ctx, r, drive_to_idle(ctx, r));
    settle_transfer_size(ctx, r);
    const int32_t result = carry_out_operation(ctx, r);
    // The reset follows success only; after a failure the device stays in DFU mode and the first
    // error is what the caller sees.
    if (result == STATUS_OK && settings.final_reset)
        return reset_at_end(ctx, r);
    return result;
}
