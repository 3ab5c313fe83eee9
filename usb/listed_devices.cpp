// SPDX-License-Identifier: MIT
#include "usb/listed_devices.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<listed_device> listed;

} // namespace

const std::vector<listed_device>& listed_devices_so_far() {
    return listed;
}

void forget_listed_devices() {
    listed.clear();
}

void note_listed_device(listed_device device) {
    const auto same = [&device](const listed_device& known) {
        return known.bus_number == device.bus_number && known.devnum == device.devnum;
    };
    if (std::none_of(listed.begin(), listed.end(), same))
        listed.push_back(std::move(device));
}
