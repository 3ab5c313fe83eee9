#include "engine/call_outcome.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

engine_call_outcome outcome;
// Bus number and address of each device counted in this call.
std::vector<uint16_t> unopened_this_call;

} // namespace

const engine_call_outcome& last_engine_call_outcome() {
    return outcome;
}

void reset_engine_call_outcome() {
    outcome = engine_call_outcome{};
    unopened_this_call.clear();
}

void note_list_count_returned() {
    outcome.result_is_count = true;
}

void note_listed_device(listed_device device) {
    const auto same = [&device](const listed_device& listed) {
        return listed.bus_number == device.bus_number && listed.devnum == device.devnum;
    };
    if (std::none_of(outcome.listed_devices.begin(), outcome.listed_devices.end(), same))
        outcome.listed_devices.push_back(std::move(device));
}

void note_unopened_device(uint8_t bus_number, uint8_t address, int32_t error) {
    outcome.last_open_error = error;
    const uint16_t device = static_cast<uint16_t>(bus_number << 8 | address);
    if (std::find(unopened_this_call.begin(), unopened_this_call.end(), device) !=
        unopened_this_call.end())
        return;
    unopened_this_call.push_back(device);
    ++outcome.unopened_devices;
}
