// SPDX-License-Identifier: MIT
#include "usb/unopened_devices.h"

#include <algorithm>
#include <vector>

namespace {

unopened_tally unopened;
// Bus number and address of each device counted.
std::vector<uint16_t> counted_devices;

} // namespace

const unopened_tally& unopened_devices_so_far() {
    return unopened;
}

void forget_unopened_devices() {
    unopened = unopened_tally{};
    counted_devices.clear();
}

void note_unopened_device(uint8_t bus_number, uint8_t address, int32_t error) {
    unopened.last_error = error;
    const uint16_t device = static_cast<uint16_t>(bus_number << 8 | address);
    if (std::find(counted_devices.begin(), counted_devices.end(), device) != counted_devices.end())
        return;
    counted_devices.push_back(device);
    ++unopened.count;
}
