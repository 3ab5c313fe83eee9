#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One device whose DFU interfaces list mode listed: what a caller needs to name it in a later call.
struct listed_device {
    uint16_t bus_number = 0;
    uint16_t devnum = 0;
    std::string serial; // empty when the device has none
    std::string path;   // the bus path that -p takes, such as "1-1.2"
};

// What the result of an engine call cannot say on its own: in list mode both a failure and a count
// of found interfaces are non-zero.
struct engine_call_outcome {
    // The list mode ran to its end, so the result is a count of matching interfaces.
    bool result_is_count = false;
    // Matching DFU interfaces' devices that were on the bus but could not be opened
    // (usually: no permission), and the libusb error of the last such open (0 when none).
    uint32_t unopened_devices = 0;
    int32_t last_open_error = 0;
    // The devices with listed interfaces, each once, in listing order; also when -q silences the
    // listing.
    std::vector<listed_device> listed_devices;
};

// How the most recent engine call ended; reset at the start of every call.
const engine_call_outcome& last_engine_call_outcome();

// Written by the engine while a call runs.
void reset_engine_call_outcome();
void note_list_count_returned();
void note_listed_device(listed_device device);
// A device on bus `bus_number` at `address` with a matching DFU interface that libusb_open refused
// with `error`; each device counts once per call, however often probing meets it.
void note_unopened_device(uint8_t bus_number, uint8_t address, int32_t error);
