// SPDX-License-Identifier: MIT
// Downloads a 1 MiB image to the simulated plain DFU device with 2048-byte transfers, the device
// asking for a poll timeout after every block, and prints how far the wall time exceeds the
// waits the device asked for. The same requests sent by a bare libusb loop give the share of the
// simulated bus, so that what remains is the engine's own overhead.
#include "core/clock.h"
#include "engine/entry.h"
#include "sim/bus.h"
#include "sim/dfu_device.h"
#include "support/capture.h"
#include "support/firmware_bytes.h"
#include "timing.h"

#include <libusb.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr size_t IMAGE_SIZE = 1024 * 1024;
constexpr uint16_t TRANSFER_SIZE = 2048;
constexpr uint32_t POLL_TIMEOUT_MS = 5;

std::atomic<uint64_t> waited_ms{0};
engine_clock real_clock;

void counting_sleep(uint32_t milliseconds) {
    waited_ms += milliseconds;
    real_clock.sleep_ms(milliseconds);
}

// The requests of the same download, with the same waits, and nothing else.
double bare_libusb_download(const bytes& image) {
    libusb_context* context = nullptr;
    libusb_init(&context);
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, 0x1209, 0xdf11);
    libusb_claim_interface(handle, 0);
    uint8_t status[6];
    const auto get_status = [&] {
        libusb_control_transfer(handle, 0xa1, 3, 0, 0, status, sizeof status, 5000);
        return status[1] | status[2] << 8 | status[3] << 16;
    };
    const auto start = std::chrono::steady_clock::now();
    uint16_t block = 0;
    for (size_t offset = 0; offset < image.size(); offset += TRANSFER_SIZE, ++block) {
        libusb_control_transfer(handle, 0x21, 1, block, 0, const_cast<uint8_t*>(&image[offset]),
                                TRANSFER_SIZE, 5000);
        real_clock.sleep_ms(static_cast<uint32_t>(get_status()));
        get_status();
    }
    libusb_control_transfer(handle, 0x21, 1, block, 0, nullptr, 0, 5000);
    real_clock.sleep_ms(static_cast<uint32_t>(get_status()) + 1000);
    get_status();
    const double wall = seconds_since(start);
    libusb_close(handle);
    libusb_exit(context);
    return wall;
}

} // namespace

int main() {
    prctl(PR_SET_TIMERSLACK, 1);
    sim::bus bus;
    sim::dfu_config config;
    config.transfer_size = TRANSFER_SIZE;
    config.poll_timeout_ms = POLL_TIMEOUT_MS;
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", config);

    const temporary_directory files;
    const std::string path = files.path("image.bin");
    const bytes image = raw_image(IMAGE_SIZE);
    write_file(path, image);

    real_clock = system_engine_clock();
    set_engine_clock({counting_sleep, real_clock.wall_seconds, real_clock.monotonic_ms});
    std::vector<std::string> arguments = {"zimflash", "-D", path};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());

    int32_t result;
    const double cpu_start = thread_cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    {
        const output_capture silent;
        result = dfumain(static_cast<int32_t>(argv.size()), argv.data());
    }
    const double wall = seconds_since(wall_start);
    const double cpu = thread_cpu_seconds() - cpu_start;
    const double waits = static_cast<double>(waited_ms.load()) / 1000.0;
    const bool written = device.memory() == image;

    bus.unplug(device);
    bus.plug<sim::dfu_device>("1-2", config);
    const double bare = bare_libusb_download(image);

    std::printf("download of %zu bytes in %u-byte blocks, poll timeout %u ms: result %d, %s\n",
                IMAGE_SIZE, TRANSFER_SIZE, POLL_TIMEOUT_MS, result,
                written ? "memory matches" : "MEMORY DIFFERS");
    std::printf("  wall time                        %8.3f s\n", wall);
    std::printf("  waits the device asked for       %8.3f s\n", waits);
    std::printf("  wall / waits                     %8.3f\n", wall / waits);
    std::printf("  engine thread CPU (with libusb)  %8.3f s\n", cpu);
    std::printf("  same requests, bare libusb loop  %8.3f s\n", bare);
    std::printf("  engine's own overhead            %8.3f s (%.1f%% of the device's time)\n",
                wall - bare, 100.0 * (wall - bare) / waits);
    return result;
}
