#pragma once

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

// Each request is one control transfer; the result is libusb's, passed through.
int dfu_detach(libusb_device_handle* handle, uint16_t interface, uint16_t timeout_ms);
int dfu_download(libusb_device_handle* handle, uint16_t interface, uint16_t length,
                 uint16_t block_number, const uint8_t* data);
int dfu_upload(libusb_device_handle* handle, uint16_t interface, uint16_t length,
               uint16_t block_number, uint8_t* buffer);
int dfu_get_status(const dfu_interface& record, dfu_status_report& status);
int dfu_clear_status(libusb_device_handle* handle, uint16_t interface);
int dfu_get_state(libusb_device_handle* handle, uint16_t interface);
int dfu_abort(libusb_device_handle* handle, uint16_t interface);

// Aborts and checks that the device is back in dfuIDLE; any failure ends the call with status 1.
int dfu_abort_to_idle(const dfu_interface& record);

// The standard's name of a state, or null outside 0 to 10.
const char* dfu_state_to_string(int state);
// The state's name for status lines: never null.
const char* dfu_state_name_or_unknown(int state);
const char* dfu_state_to_human_readable(int state);
const char* dfu_status_to_string(int status);

// "DFU state(%u) = %s, status(%u) = %s" on standard output, or on `stream`.
void print_dfu_status_line(const dfu_status_report& status,
                           engine_stream stream = engine_stream::out);
