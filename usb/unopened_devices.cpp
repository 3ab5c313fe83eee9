// SPDX-License-Identifier: MIT
#include "usb/unopened_devices.h"

#include <algorithm>
#include <vector>

// Packs bus and address into one key, so bus 3, address 5 becomes 0x0305, and counts a key only
// when it is new. The error is stored even for a known device.
void note_unopened_device(unopened_tally& unopened, uint8_t bus_number, uint8_t address,
                          int32_t error) {
    unopened.last_error = error;
    const uint16_t device = static_cast<uint16_t>(bus_number << 8 | address);
    if (std::find(unopened.counted_devices.begin(), unopened.counted_devices.end(), device) !=
        unopened.counted_devices.end())
        return;
    unopened.counted_devices.push_back(device);
    ++unopened.count;
}
