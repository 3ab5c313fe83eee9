// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The results of an engine call, in the sysexits convention that command-line programs share;
// every status the engine returns or ends a call with is one of these. List mode returns the
// number of matching interfaces instead.
enum engine_status : int32_t {
    STATUS_OK = 0,
    // The device did not go back to dfuIDLE after an abort, or a DfuSe leave failed.
    STATUS_FAILED = 1,
    // A wrong command line or option value.
    STATUS_USAGE = 64,
    // A firmware file or image that cannot be used as it is.
    STATUS_DATA_ERROR = 65,
    // Input that cannot be opened or read whole.
    STATUS_NO_INPUT = 66,
    // An internal failure: memory exhausted, a size or command the engine cannot handle.
    STATUS_SOFTWARE = 70,
    // The upload's output file cannot be created.
    STATUS_CANT_CREATE = 73,
    // USB or file input or output failed, or there is no one device to work with.
    STATUS_IO_ERROR = 74,
    // The device answered outside the protocol.
    STATUS_PROTOCOL = 76,
};
