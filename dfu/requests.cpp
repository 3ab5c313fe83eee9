// SPDX-License-Identifier: MIT
#include "dfu/requests.h"
#include "core/context.h"

#include "core/clock.h"
#include "core/fatal.h"
#include "core/little_endian.h"
#include "core/status.h"
#include "dfu/busy_limit.h"
#include "usb/quirks.h"

#include <algorithm>
#include <iterator>

namespace {

// Builds the DFU class requests on libusb control transfers, decodes the status reply, and turns
// state and status numbers into text. The request functions hand back libusb's result, a byte
// count or a negative error, except dfu_get_state, which returns the state or -1. Most leave
// failures to the caller, while dfu_abort_to_idle ends the engine call unless the device reports
// idle. Each transfer, in either direction, waits at most this many milliseconds.
constexpr unsigned int DFU_REQUEST_TIMEOUT_MS = 5000;
constexpr uint8_t REQUEST_OUT =
    LIBUSB_ENDPOINT_OUT | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE; // 0x21
constexpr uint8_t REQUEST_IN =
    LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE; // 0xa1
// This replaces the device's own poll timeout when the record carries QUIRK_SHORT_POLL_WAIT.
constexpr uint32_t SHORT_POLL_WAIT_MS = 5;

enum : uint8_t {
    DFU_DETACH = 0,
    DFU_DNLOAD = 1,
    DFU_UPLOAD = 2,
    DFU_GETSTATUS = 3,
    DFU_CLRSTATUS = 4,
    DFU_GETSTATE = 5,
    DFU_ABORT = 6,
};

// The index is the state number the device reports, from 0 to 10, so entries must keep their
// order.
const char* const STATE_NAMES[] = {
    "appIDLE",        "appDETACH",        "dfuIDLE",     "dfuDNLOAD-SYNC",         "dfuDNBUSY",
    "dfuDNLOAD-IDLE", "dfuMANIFEST-SYNC", "dfuMANIFEST", "dfuMANIFEST-WAIT-RESET", "dfuUPLOAD-IDLE",
    "dfuERROR",
};

const char* const UNKNOWN_STATE_TEXT = "Unknown State";

// This is indexed like STATE_NAMES. Entry 4, the busy state, has the same text as the fallback, so
// the two cannot be told apart in this wording.
const char* const HUMAN_READABLE_STATES[] = {
    "App Idle",      "App Detach",    "DFU Idle", "Download Sync",       "Unknown State",
    "Download Idle", "Manifest Sync", "Manifest", "Manifest Wait Reset", "Upload Idle",
    "DFU Error",
};

// The index is the bStatus value, 0 to 15; anything above gets the fallback of
// dfu_status_to_string.
const char* const STATUS_MESSAGES[] = {
    "No error condition is present",
    "File is not targeted for use by this device",
    "File is for this device but fails some vendor-specific test",
    "Device is unable to write memory",
    "Memory erase function failed",
    "Memory erase check failed",
    "Program memory function failed",
    "Programmed memory failed verification",
    "Cannot program memory due to received address that is out of range",
    "Received DFU_DNLOAD with wLength = 0, but device does not think that it has all data yet",
    "Device's firmware is corrupt. It cannot return to run-time (non-DFU) operations",
    "iString indicates a vendor specific error",
    "Device detected unexpected USB reset signalling",
    "Device detected unexpected power on reset",
    "Something went wrong, but the device does not know what it was",
    "Device stalled an unexpected request",
};

template <size_t N>
const char* lookup(const char* const (&table)[N], int value, const char* fallback) {
    // The cast turns a negative value into a very large one, so a single comparison rejects both
    // ends. The -1 of a failed dfu_get_state thus yields the fallback.
    const auto index = static_cast<unsigned int>(value);
    return index < N ? table[index] : fallback;
}

int control_out(libusb_device_handle* handle, uint8_t request, uint16_t value, uint16_t interface,
                const uint8_t* data, uint16_t length) {
    // libusb takes a mutable pointer for both directions; an OUT transfer only reads it.
    return libusb_control_transfer(handle, REQUEST_OUT, request, value, interface,
                                   const_cast<uint8_t*>(data), length, DFU_REQUEST_TIMEOUT_MS);
}

int control_in(libusb_device_handle* handle, uint8_t request, uint16_t value, uint16_t interface,
               uint8_t* buffer, uint16_t length) {
    return libusb_control_transfer(handle, REQUEST_IN, request, value, interface, buffer, length,
                                   DFU_REQUEST_TIMEOUT_MS);
}

// This is the report seen when no full reply arrives. It states an error, so a caller that
// overlooks the result does not mistake a failed request for an idle device.
dfu_status_report preset_status() {
    return {DFU_STATUS_ERROR_UNKNOWN, 0, STATE_DFU_ERROR, 0};
}

// The reply holds the status in byte 0, the poll timeout in bytes 1 to 3, the state in byte 4 and
// a string index in byte 5. Timeout bytes 0xE8, 0x03, 0x00 read as 1000 ms.
dfu_status_report decode_status(const uint8_t* reply, uint16_t quirks) {
    const uint32_t poll_timeout =
        (quirks & QUIRK_SHORT_POLL_WAIT) ? SHORT_POLL_WAIT_MS : read_le24(reply + 1);
    return {reply[0], poll_timeout, reply[4], reply[5]};
}

[[noreturn]] void fail_abort_to_idle(core_context& ctx, const char* message) {
    print_err(ctx, "%s\n", message);
    end_engine_call(STATUS_FAILED, engine_cause::usb_failed);
}

} // namespace

// The timeout travels in the request's value field, so there is no data stage.
int dfu_detach(libusb_device_handle* handle, uint16_t interface, uint16_t timeout_ms) {
    return control_out(handle, DFU_DETACH, timeout_ms, interface, nullptr, 0);
}

// The block number goes in the value field and wraps with its 16 bits. A length of 0 sends no data
// and tells the device that the download is complete, so it must not be used for an empty block in
// between.
int dfu_download(libusb_device_handle* handle, uint16_t interface, uint16_t length,
                 uint16_t block_number, const uint8_t* data) {
    return control_out(handle, DFU_DNLOAD, block_number, interface, length ? data : nullptr,
                       length);
}

// The result is the number of bytes received, which may be below length; a short block marks the
// end of the upload.
int dfu_upload(libusb_device_handle* handle, uint16_t interface, uint16_t length,
               uint16_t block_number, uint8_t* buffer) {
    return control_in(handle, DFU_UPLOAD, block_number, interface, buffer, length);
}

// A result that is not negative is no proof of a valid status: a short reply returns its count and
// leaves the preset error in place. Callers need to compare it with DFU_STATUS_REPLY_SIZE before
// relying on the fields.
int dfu_get_status(const dfu_interface& record, dfu_status_report& status) {
    status = preset_status();
    uint8_t reply[DFU_STATUS_REPLY_SIZE] = {};
    const int result = control_in(record.handle.get(), DFU_GETSTATUS, 0, record.interface_number,
                                  reply, sizeof reply);
    if (result == DFU_STATUS_REPLY_SIZE)
        status = decode_status(reply, record.quirks);
    return result;
}

int dfu_clear_status(libusb_device_handle* handle, uint16_t interface) {
    return control_out(handle, DFU_CLRSTATUS, 0, interface, nullptr, 0);
}

int dfu_get_state(libusb_device_handle* handle, uint16_t interface) {
    uint8_t state = 0;
    const int result = control_in(handle, DFU_GETSTATE, 0, interface, &state, 1);
    // A transfer error and an empty reply both become -1, which no device state can equal because
    // a state is one unsigned byte.
    return result == 1 ? state : -1;
}

int dfu_abort(libusb_device_handle* handle, uint16_t interface) {
    return control_out(handle, DFU_ABORT, 0, interface, nullptr, 0);
}

// Sends the abort, then asks for the status to confirm that the device really went idle, and waits
// the poll timeout before the next request may follow. It returns only on success, and then with
// the size of a full status reply.
int dfu_abort_to_idle(core_context& ctx, const dfu_interface& record) {
    if (dfu_abort(record.handle.get(), record.interface_number) < 0)
        fail_abort_to_idle(ctx, "Error sending dfu abort request");
    dfu_status_report status;
    const int result = dfu_get_status(record, status);
    if (result < 0)
        fail_abort_to_idle(ctx, "Error during abort get_status");
    // A short reply fails here too, and the preset error state would not pass as idle either.
    if (result != DFU_STATUS_REPLY_SIZE || status.bState != STATE_DFU_IDLE)
        fail_abort_to_idle(ctx, "Failed to enter idle state on abort");
    // Up to 4.6 hours of poll timeout would otherwise hold every call that aborts.
    dfu_sleep_ms(ctx,
                 static_cast<uint32_t>(std::min<int64_t>(status.bwPollTimeout, BUSY_LIMIT_MS)));
    return result;
}

// Returns null for an unknown state so that the caller can tell it apart; text meant for printing
// should come from dfu_state_name_or_unknown.
const char* dfu_state_to_string(int state) {
    return lookup(STATE_NAMES, state, nullptr);
}

const char* dfu_state_name_or_unknown(int state) {
    return lookup(STATE_NAMES, state, UNKNOWN_STATE_TEXT);
}

const char* dfu_state_to_human_readable(int state) {
    return lookup(HUMAN_READABLE_STATES, state, UNKNOWN_STATE_TEXT);
}

const char* dfu_status_to_string(int status) {
    return lookup(STATUS_MESSAGES, status, "INVALID");
}

// Both names come from lookups with a fallback text, so the %s arguments are not null even for
// numbers outside the tables.
void print_dfu_status_line(core_context& ctx, const dfu_status_report& status,
                           engine_stream stream) {
    print_to(ctx, stream, "DFU state(%u) = %s, status(%u) = %s\n", status.bState,
             dfu_state_name_or_unknown(status.bState), status.bStatus,
             dfu_status_to_string(status.bStatus));
}
