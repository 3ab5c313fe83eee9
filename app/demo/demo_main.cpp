// SPDX-License-Identifier: MIT
// The updater against a simulated TolvekStation PRO in its boot loader, for people without the
// hardware: the same application, with the device's USB bus simulated inside the process. Flash
// timings are those of the device's class, so a full update takes about half a minute. Options
// show the updater's checks without hardware faults:
//   --two-devices       a second TolvekStation, so the window offers a pick
//   --corrupt-block     the device stores one block of the first update with a byte changed while
//                       reporting success, so the read-back finds the difference
//   --leave-half-way    the device leaves the bus half-way through the first update and comes
//                       back a few seconds later
#include "app/startup.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t ERASE_PAGE_MS = 20;
constexpr uint32_t PROGRAM_BLOCK_MS = 50;
// About the middle of the sample image's 241 blocks.
constexpr uint32_t HALF_WAY_BLOCK = 120;
constexpr auto RETURN_DELAY = std::chrono::seconds(4);
constexpr auto WATCH_INTERVAL = std::chrono::milliseconds(100);

struct demo_options {
    bool twoDevices = false;
    bool corruptBlock = false;
    bool leaveHalfWay = false;
};

sim::dfuse_config demo_device() {
    sim::dfuse_config config = sim::tolvekstation();
    config.erase_page_ms = ERASE_PAGE_MS;
    config.program_ms = PROGRAM_BLOCK_MS;
    // The boot loader stays after the update until the user power cycles it.
    config.on_leave = sim::leave_effect::stay;
    return config;
}

// Takes the demo's own options out of the arguments; the rest go to the application.
demo_options takeDemoOptions(int& argc, char** argv) {
    demo_options options;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--two-devices") == 0)
            options.twoDevices = true;
        else if (std::strcmp(argv[i], "--corrupt-block") == 0)
            options.corruptBlock = true;
        else if (std::strcmp(argv[i], "--leave-half-way") == 0)
            options.leaveHalfWay = true;
        else
            rest.push_back(argv[i]);
    }
    argc = static_cast<int>(rest.size());
    std::copy(rest.begin(), rest.end(), argv);
    argv[argc] = nullptr;
    return options;
}

// Plugs a fresh device in a few seconds after the first one has left, as a user reconnects it.
class returning_device {
  public:
    returning_device(sim::bus& bus, const sim::dfuse_device& leaving)
        : watcher_([this, &bus, &leaving] { watch(bus, leaving); }) {}
    ~returning_device() {
        stop_ = true;
        watcher_.join();
    }
    returning_device(const returning_device&) = delete;
    returning_device& operator=(const returning_device&) = delete;

  private:
    void watch(sim::bus& bus, const sim::dfuse_device& leaving) {
        while (!stop_ && leaving.present())
            std::this_thread::sleep_for(WATCH_INTERVAL);
        const auto due = std::chrono::steady_clock::now() + RETURN_DELAY;
        while (!stop_ && std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_for(WATCH_INTERVAL);
        if (!stop_) {
            bus.plug<sim::dfuse_device>("1-3", demo_device());
            std::printf("TolvekUpdate demo: the TolvekStation PRO is back on the bus.\n");
        }
    }

    std::atomic<bool> stop_{false};
    std::thread watcher_;
};

} // namespace

int main(int argc, char** argv) {
    const demo_options options = takeDemoOptions(argc, argv);
    // Declared first, so it goes last: every engine call ends its USB context before this.
    sim::bus bus;
    sim::dfuse_config first = demo_device();
    if (options.corruptBlock) {
        first.corrupted_data_block = HALF_WAY_BLOCK;
        first.corrupted_byte_offset = 1;
    }
    if (options.leaveHalfWay)
        first.leave_after_data_block = HALF_WAY_BLOCK;
    const sim::dfuse_device& device = bus.plug<sim::dfuse_device>("1-1", first);
    if (options.twoDevices) {
        sim::dfuse_config second = demo_device();
        second.serial_number = "TS0002";
        bus.plug<sim::dfuse_device>("1-2", second);
    }
    std::printf("TolvekUpdate demo: a simulated TolvekStation PRO is plugged in%s. Choose "
                "sample-firmware.bin to watch a whole update.\n",
                options.twoDevices ? ", and a second one" : "");
    if (!options.leaveHalfWay)
        return runUpdater(argc, argv);
    const returning_device comesBack(bus, device);
    return runUpdater(argc, argv);
}
