// The updater against a simulated TolvekStation PRO in its boot loader, for people without the
// hardware: the same application, with the device's USB bus simulated inside the process. Flash
// timings are those of the device's class, so a full update takes about half a minute.
#include "app/startup.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"

#include <cstdio>

namespace {

constexpr uint32_t ERASE_PAGE_MS = 20;
constexpr uint32_t PROGRAM_BLOCK_MS = 50;

sim::dfuse_config demo_device() {
    sim::dfuse_config config = sim::tolvekstation();
    config.erase_page_ms = ERASE_PAGE_MS;
    config.program_ms = PROGRAM_BLOCK_MS;
    // The boot loader stays after the update until the user power cycles it.
    config.on_leave = sim::leave_effect::stay;
    return config;
}

} // namespace

int main(int argc, char** argv) {
    // Declared first, so it goes last: every engine call ends its USB context before this.
    sim::bus bus;
    bus.plug<sim::dfuse_device>("1-1", demo_device());
    std::printf("TolvekUpdate demo: a simulated TolvekStation PRO is plugged in. Choose "
                "sample-firmware.bin to watch a whole update.\n");
    return runUpdater(argc, argv);
}
