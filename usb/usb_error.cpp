// SPDX-License-Identifier: MIT
#include "usb/usb_error.h"

#include <libusb.h>

namespace {

// Sorts libusb errors into failure causes and names them for messages.
engine_cause cause_of_usb_error(int32_t libusb_error) {
    switch (libusb_error) {
    case LIBUSB_ERROR_NO_DEVICE:
        return engine_cause::device_left;
    case LIBUSB_ERROR_ACCESS:
        return engine_cause::cannot_open;
    case LIBUSB_ERROR_TIMEOUT:
        return engine_cause::timed_out;
    default:
        return engine_cause::none;
    }
}

} // namespace

const char* usb_error_name(core_context& ctx, int32_t libusb_error) {
    // An error without a cause leaves this at none, so a later timeout can still set it; a cause
    // once set stays.
    if (ctx.usb_failure == engine_cause::none)
        ctx.usb_failure = cause_of_usb_error(libusb_error);
    return libusb_error_name(libusb_error);
}
