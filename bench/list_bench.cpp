// SPDX-License-Identifier: MIT
// Times the list call that the application makes once a second on its GUI thread, on a bus of
// ten simulated devices, two of them DFU devices; and, for comparison, what creating and ending
// a libusb context alone costs on the same simulated bus.
#include "dfumain_call.h"
#include "other_devices.h"
#include "sim/bus.h"
#include "sim/dfu_device.h"
#include "support/capture.h"

#include <libusb.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Timed calls per report; it must stay at least 1, since report reads the middle and last sample
// without checking for an empty vector.
constexpr int CALLS = 300;

// The constant 0 only fits the signature report expects, so this row prints 0 found.
int context_only() {
    libusb_context* context = nullptr;
    libusb_init(&context);
    libusb_exit(context);
    return 0;
}

// Runs the call once untimed, then CALLS times, and prints the first call's return value as the
// found count.
void report(const char* what, const std::function<int()>& call) {
    std::vector<double> times;
    int found;
    {
        // The capture lives only in this block, so the figures printed below are not swallowed.
        const output_capture silent;
        // Left out of the samples, so one-time set-up costs do not distort them.
        found = call();
        for (int i = 0; i < CALLS; ++i) {
            const auto start = std::chrono::steady_clock::now();
            call();
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    // Sorting lets an index pick a percentile: of 300 samples, index 150 is the median, 270 the
    // p90 and the last the maximum.
    std::sort(times.begin(), times.end());
    std::printf("%-48s %2d found: median %6.2f ms  p90 %6.2f ms  max %6.2f ms\n", what, found,
                times[times.size() / 2], times[times.size() * 9 / 10], times.back());
}

} // namespace

int main() {
    // Sets a timer slack of 1 ns; threads inherit it when created, so it comes before the bus.
    prctl(PR_SET_TIMERSLACK, 1);
    sim::bus bus;
    for (uint16_t i = 0; i < 8; ++i)
        bus.plug<sim::usb_device>("1-" + std::to_string(i + 1), other_device(0xc500 + i));
    sim::dfu_config dfuse;
    dfuse.vendor_id = 0x0483;
    dfuse.dfu_product_id = 0xdf11;
    dfuse.dfu_version = 0x011a;
    // One name per alternate setting; the first describes 64 pages of 2 KiB, 128 KiB from
    // 0x08000000.
    dfuse.alternate_names = {"@Internal Flash  /0x08000000/064*0002Kg",
                             "@Option Bytes  /0x1FFFF800/01*016 e"};
    bus.plug<sim::dfu_device>("1-9", dfuse);
    sim::dfu_config runtime;
    runtime.initial_state = sim::dfu_state::app_idle;
    bus.plug<sim::dfu_device>("1-10", runtime);

    std::printf("%d calls each, 10 simulated devices, 2 of them DFU devices:\n", CALLS);
    report("libusb context alone (init and exit)", context_only);
    report("list, -d 1234:5678,1234:5678", [] {
        return call_dfumain({"zimflash", "-d", "1234:5678,1234:5678", "-l", "-q"});
    });
    report("list as the application polls, -d 0483:df11", [] {
        return call_dfumain({"zimflash", "-d", "0483:df11", "-l", "-q"});
    });
    report("list after an update, -a 0 -d 0483:df11", [] {
        return call_dfumain({"zimflash", "-a", "0", "-d", "0483:df11", "-l", "-q"});
    });
    return 0;
}
