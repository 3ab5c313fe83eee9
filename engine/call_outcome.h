#pragma once

#include <cstdint>

// What the result of an engine call cannot say on its own: in list mode both a failure and a count
// of found interfaces are non-zero.
struct engine_call_outcome {
    // The list mode ran to its end, so the result is a count of matching interfaces.
    bool result_is_count = false;
    // Matching DFU interfaces' devices that were on the bus but could not be opened
    // (usually: no permission), and the libusb error of the last such open (0 when none).
    uint32_t unopened_devices = 0;
    int32_t last_open_error = 0;
};

// How the most recent engine call ended; reset at the start of every call.
const engine_call_outcome& last_engine_call_outcome();

// Written by the engine while a call runs.
void reset_engine_call_outcome();
void note_list_count_returned();
// A device on bus `bus_number` at `address` with a matching DFU interface that libusb_open refused
// with `error`; each device counts once per call, however often probing meets it.
void note_unopened_device(uint8_t bus_number, uint8_t address, int32_t error);
