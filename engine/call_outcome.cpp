// SPDX-License-Identifier: MIT
#include "engine/call_outcome.h"

#include "usb/listed_devices.h"
#include "usb/unopened_devices.h"

namespace {

engine_call_outcome outcome;

} // namespace

const engine_call_outcome& last_engine_call_outcome() {
    // The tallies are kept by the usb code and copied in at each query, so a reference obtained
    // earlier shows new counts only after another query.
    const unopened_tally& unopened = unopened_devices_so_far();
    outcome.unopened_devices = unopened.count;
    outcome.last_open_error = unopened.last_error;
    outcome.listed_devices = listed_devices_so_far();
    return outcome;
}

void reset_engine_call_outcome() {
    // Resetting `outcome` alone would let the next query copy the old tallies back.
    outcome = engine_call_outcome{};
    forget_unopened_devices();
    forget_listed_devices();
}

void note_list_count_returned() {
    outcome.result_is_count = true;
}
