// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"
#include "core/messages.h"
#include "usb/dfu_interface.h"

#include <libusb.h>

#include <cstdint>

// The decoded six-byte GETSTATUS reply.
struct dfu_status_report {
    uint8_t bStatus;
    uint32_t bwPollTimeout;
    uint8_t bState;
    uint8_t iString;
};

enum : uint8_t {
    STATE_APP_IDLE = 0,
    STATE_APP_DETACH = 1,
    STATE_DFU_IDLE = 2,
    STATE_DFU_DOWNLOAD_SYNC = 3,
    STATE_DFU_DOWNLOAD_BUSY = 4,
    STATE_DFU_DOWNLOAD_IDLE = 5,
    STATE_DFU_MANIFEST_SYNC = 6,
    STATE_DFU_MANIFEST = 7,
    STATE_DFU_MANIFEST_WAIT_RESET = 8,
    STATE_DFU_UPLOAD_IDLE = 9,
    STATE_DFU_ERROR = 10,
};

enum : uint8_t {
    DFU_STATUS_OK = 0x00,
    DFU_STATUS_ERROR_WRITE = 0x03,
    DFU_STATUS_ERROR_UNKNOWN = 0x0e,
};

constexpr int DFU_STATUS_REPLY_SIZE = 6;

// Each request is one control transfer with a 5 s timeout, and none of them ends the engine call.
// Each returns what libusb returns: the bytes transferred (0 for a request without data), or a
// negative libusb error: LIBUSB_ERROR_TIMEOUT, LIBUSB_ERROR_PIPE when the device stalls the
// request, LIBUSB_ERROR_NO_DEVICE when it has gone, or another LIBUSB_ERROR_ code.
int dfu_detach(libusb_device_handle* handle, uint16_t interface, uint16_t timeout_ms);
int dfu_download(libusb_device_handle* handle, uint16_t interface, uint16_t length,
                 uint16_t block_number, const uint8_t* data);
int dfu_upload(libusb_device_handle* handle, uint16_t interface, uint16_t length,
               uint16_t block_number, uint8_t* buffer);
int dfu_clear_status(libusb_device_handle* handle, uint16_t interface);
int dfu_abort(libusb_device_handle* handle, uint16_t interface);

// Returns DFU_STATUS_REPLY_SIZE with the decoded reply in `status`. A reply of another length
// returns the bytes received, a failed request its negative libusb error; either way `status`
// then reads dfuERROR with errUNKNOWN, so a caller that only looks at it sees a failure.
int dfu_get_status(const dfu_interface& record, dfu_status_report& status);

// Returns the device's state (0 to 255), or -1 when the request fails or the reply is empty.
int dfu_get_state(libusb_device_handle* handle, uint16_t interface);

// Aborts, checks that the device is back in dfuIDLE and waits its poll timeout. Returns
// DFU_STATUS_REPLY_SIZE. Ends the engine call with STATUS_FAILED when the abort or the status
// request fails or the device reports another state.
int dfu_abort_to_idle(core_context& ctx, const dfu_interface& record);

// The standard's name of a state, or null outside 0 to 10.
const char* dfu_state_to_string(int state);
// The state's name for status lines: never null ("Unknown State" outside 0 to 10).
const char* dfu_state_name_or_unknown(int state);
// The state's name for people: never null ("Unknown State" outside 0 to 10).
const char* dfu_state_to_human_readable(int state);
// The standard's description of a bStatus value: never null ("INVALID" outside 0 to 15).
const char* dfu_status_to_string(int status);

// "DFU state(%u) = %s, status(%u) = %s" on standard output, or on `stream`.
void print_dfu_status_line(core_context& ctx, const dfu_status_report& status,
                           engine_stream stream = engine_stream::out);
