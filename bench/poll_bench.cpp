// SPDX-License-Identifier: MIT
// Times the list call that the application makes once a second on its GUI thread
// ("zimflash -d 0483:df11 -l [-q]") on a bus of ten simulated devices: eight devices without DFU,
// a run-time DFU device of another vendor and the TolvekStation PRO boot loader; then on the same
// bus without the TolvekStation. Prints the median and maximum wall time per poll and the USB
// control requests that one poll sends, and whether a poll holds the GUI thread longer than one
// frame at 60 Hz.
#include "dfumain_call.h"
#include "engine/engine_context.h"
#include "other_devices.h"
#include "sim/bus.h"
#include "sim/dfu_device.h"
#include "sim/dfuse_device.h"
#include "support/capture.h"
#include "timing.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int POLLS = 50;
constexpr double FRAME_MS = 16.0;

sim::dfu_config other_vendor_runtime_device() {
    sim::dfu_config config;
    config.vendor_id = 0x1209;
    config.runtime_product_id = 0x7001;
    config.initial_state = sim::dfu_state::app_idle;
    config.serial_number = "RUNTIME1";
    return config;
}

uint32_t requests_on(const std::vector<const sim::usb_device*>& devices) {
    uint32_t total = 0;
    for (const sim::usb_device* device : devices)
        total += device->requests_seen();
    return total;
}

void report(const char* what, const std::vector<const char*>& arguments,
            const std::vector<const sim::usb_device*>& devices) {
    std::vector<double> times_ms;
    int32_t found = 0;
    uint32_t requests = 0;
    {
        const output_capture silent;
        call_dfumain(arguments); // the first call loads what later calls find ready
        const uint32_t before = requests_on(devices);
        for (int i = 0; i < POLLS; ++i) {
            const auto start = std::chrono::steady_clock::now();
            found = call_dfumain(arguments);
            times_ms.push_back(seconds_since(start) * 1000.0);
        }
        requests = (requests_on(devices) - before) / POLLS;
    }
    std::sort(times_ms.begin(), times_ms.end());
    const double max_ms = times_ms.back();
    std::printf("%-34s %d found: median %6.2f ms  max %6.2f ms  %3u control requests/poll%s\n",
                what, found, times_ms[times_ms.size() / 2], max_ms, requests,
                max_ms > FRAME_MS ? "  (blocks longer than a frame)" : "");
}

void report_both(const char* bus_name, const std::vector<const sim::usb_device*>& devices) {
    std::printf("%s:\n", bus_name);
    // -q stays set from call to call, as in the application.
    default_engine_context().quiet = false;
    report("  -d 0483:df11 -l", {"zimflash", "-d", "0483:df11", "-l"}, devices);
    report("  -d 0483:df11 -l -q", {"zimflash", "-d", "0483:df11", "-l", "-q"}, devices);
}

} // namespace

int main() {
    prctl(PR_SET_TIMERSLACK, 1);
    sim::bus bus;
    std::vector<const sim::usb_device*> devices;
    for (uint16_t i = 0; i < 8; ++i)
        devices.push_back(
            &bus.plug<sim::usb_device>("1-" + std::to_string(i + 1), other_device(0xc500 + i)));
    devices.push_back(&bus.plug<sim::dfu_device>("1-9", other_vendor_runtime_device()));
    sim::dfuse_device& tolvekstation = bus.plug<sim::dfuse_device>("1-10", sim::tolvekstation());
    devices.push_back(&tolvekstation);

    std::printf("%d polls each, wall time per poll:\n", POLLS);
    report_both("ten devices, the TolvekStation among them", devices);
    bus.unplug(tolvekstation);
    report_both("the same bus without the TolvekStation", devices);
    return 0;
}
