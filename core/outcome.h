// SPDX-License-Identifier: MIT
#pragma once

#include "core/status.h"

#include <cstdint>
#include <optional>

// Why an engine call or step ended as it did, for callers that act on it; the status alone says
// only what kind of failure it was, and the messages are for people.
enum class engine_cause : uint8_t {
    none,
    usage,            // a wrong command line or option value
    no_device,        // no matching DFU interface on the bus
    several_devices,  // more than one matching device and nothing to choose between them
    cannot_open,      // a matching device that this user may not open
    file_unreadable,  // the firmware file cannot be opened or read whole
    file_refused,     // a firmware file, DfuSe file or image that cannot be used as it is
    cannot_create,    // the upload's output file cannot be created or written
    erase_refused,    // the device refused to erase a page (at address)
    write_refused,    // the device took less than a whole chunk, or refused it (at address)
    device_left,      // the device left the bus
    timed_out,        // the device stopped answering
    usb_failed,       // another USB request or transfer failed
    protocol,         // the device answered outside the protocol
    verify_mismatch,  // the memory does not read back as written (at address)
    upload_refused,   // the device cannot upload, so nothing could be read back
    flag_not_written, // the image was written but its success flag was not
    out_of_memory,
    internal, // a size or command the engine cannot handle
};

// The result of an engine call or of one of its steps: a named status, why, and where when there
// is an address to name.
struct engine_result {
    engine_status status = STATUS_OK;
    engine_cause cause = engine_cause::none;
    std::optional<uint32_t> address;

    bool ok() const { return status == STATUS_OK; }
};

inline engine_result engine_failure(engine_status status, engine_cause cause,
                                    std::optional<uint32_t> address = std::nullopt) {
    return {status, cause, address};
}
