// SPDX-License-Identifier: MIT
#include "usb/listed_devices.h"

#include <algorithm>
#include <utility>

// Compares bus and device number only, so the first record noted for a device stays and later ones
// are dropped.
void note_listed_device(std::vector<listed_device>& listed, listed_device device) {
    const auto same = [&device](const listed_device& known) {
        return known.bus_number == device.bus_number && known.devnum == device.devnum;
    };
    if (std::none_of(listed.begin(), listed.end(), same))
        listed.push_back(std::move(device));
}
