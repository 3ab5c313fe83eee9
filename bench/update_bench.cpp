// SPDX-License-Identifier: MIT
// Runs the application's normal update of a 492000-byte image against the simulated TolvekStation
// PRO with flash timings of its class (20 ms to erase a 2 KiB page, 50 ms to program one) and
// prints how the wall time compares with the time the device itself was busy plus the pauses
// before the success-flag reports, together with the engine thread's CPU time, the USB requests
// and the process's memory. The engine should never be what the user waits for. Then the same
// image again with skip-unchanged, an image with every tenth page changed with skip-unchanged,
// and a full update with verify, each against the full update's time. Last, it runs the updater's
// read-back of the image (two uploads and the comparison) and prints what it adds to the full
// update's wall time.
#include "app/read_back.h"
#include "core/clock.h"
#include "engine/entry.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/capture.h"
#include "support/firmware_bytes.h"
#include "timing.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr size_t IMAGE_SIZE = 492000;
constexpr uint32_t PAGE_SIZE = 2048;
constexpr uint32_t ERASE_PAGE_MS = 20;
constexpr uint32_t PROGRAM_MS = 50;
constexpr uint32_t FLAG_OFFSET = 0x7C000;
// The two reports of a successful flag phase each follow a two-second pause.
constexpr double MANDATED_PAUSES_S = 2 * 2.0;

uint64_t reports = 0;

void count_report(const char*, uint64_t, uint64_t) {
    ++reports;
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int32_t update(const std::string& path, const char* dfuse_string) {
    std::vector<std::string> arguments = {"zimflash",        "-a",         "0",  "-d", "0483:df11",
                                          "--dfuse-address", dfuse_string, "-D", path};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    const output_capture silent;
    return dfumain_with_file(static_cast<int32_t>(argv.size()), argv.data(), path.c_str());
}

struct measured_update {
    int32_t result = 0;
    bool flash_exact = false;
    double wall = 0;
    double cpu = 0;
    double busy = 0; // the poll timeouts the device asked for during the call
    uint32_t requests = 0;
    uint32_t early_polls = 0;
    uint64_t reports = 0;

    // The wall time the engine spends beyond the two mandated pauses.
    double working() const { return wall - MANDATED_PAUSES_S; }
};

// The image, then the success flag, as a finished update leaves them.
bool holds_update(const sim::dfuse_device& device, const bytes& image) {
    const bytes flash = device.flash();
    const bytes flag{0xEF, 0xBE, 0xAD, 0xDE};
    return std::equal(image.begin(), image.end(), flash.begin()) &&
           std::equal(flag.begin(), flag.end(), flash.begin() + FLAG_OFFSET);
}

measured_update timed_update(const sim::dfuse_device& device, const std::string& path,
                             const bytes& image, const char* dfuse_string) {
    write_file(path, image);
    const double busy_before = static_cast<double>(device.busy_ms_reported()) / 1000.0;
    const uint32_t requests_before = device.requests_seen();
    const uint32_t early_before = device.early_polls();
    const uint64_t reports_before = reports;
    measured_update m;
    const double cpu_start = thread_cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    m.result = update(path, dfuse_string);
    m.wall = seconds_since(wall_start);
    m.cpu = thread_cpu_seconds() - cpu_start;
    m.busy = static_cast<double>(device.busy_ms_reported()) / 1000.0 - busy_before;
    m.requests = device.requests_seen() - requests_before;
    m.early_polls = device.early_polls() - early_before;
    m.reports = reports - reports_before;
    m.flash_exact = holds_update(device, image);
    return m;
}

void print_update(const char* what, const char* dfuse_string, const measured_update& m,
                  const measured_update& full) {
    std::printf("%s (%s): result %d, %s\n", what, dfuse_string, m.result,
                m.flash_exact ? "flash holds the image and the flag" : "FLASH DIFFERS");
    std::printf("  wall time                              %8.3f s\n", m.wall);
    std::printf("  device busy (poll timeouts it asked)   %8.3f s\n", m.busy);
    std::printf("  wall / (busy + pauses)                 %8.4f   (target 1.05 or less)\n",
                m.wall / (m.busy + MANDATED_PAUSES_S));
    if (&m != &full) {
        std::printf("  wall / full update's wall              %8.4f\n", m.wall / full.wall);
        std::printf("  the same without the %.0f s of pauses    %8.4f\n", MANDATED_PAUSES_S,
                    m.working() / full.working());
    }
    std::printf("  engine thread CPU (with libusb)        %8.3f s\n", m.cpu);
    std::printf("  USB control requests                   %8u\n", m.requests);
    std::printf("  progress reports to the callback       %8llu\n",
                static_cast<unsigned long long>(m.reports));
    std::printf("  status polls before the poll timeout   %8u   (must be 0)\n", m.early_polls);
}

// The image with one byte changed in every tenth page.
bytes with_tenth_of_pages_changed(bytes image) {
    for (size_t page = 5; page * PAGE_SIZE < image.size(); page += 10)
        image[page * PAGE_SIZE + 17] ^= 0x5a;
    return image;
}

// The read-back may add this share of the update's wall time at most.
constexpr double READ_BACK_SHARE_TARGET = 0.10;

const char* verdictName(ReadBackVerdict verdict) {
    switch (verdict) {
    case ReadBackVerdict::verified:
        return "verified";
    case ReadBackVerdict::mismatch:
        return "MISMATCH";
    default:
        return "UNVERIFIED";
    }
}

// Returns the read-back's wall time as a share of the update's.
double timeReadBack(const std::string& path, double updateWall) {
    const double cpu_start = thread_cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    ReadBackResult outcome;
    {
        const output_capture silent;
        outcome = readBack(QString::fromStdString(path), {}, EngineSinks{});
    }
    const double wall = seconds_since(wall_start);
    const double cpu = thread_cpu_seconds() - cpu_start;
    const double share = wall / updateWall;
    std::printf("read-back of the %zu bytes and the success flag: %s\n", IMAGE_SIZE,
                verdictName(outcome.verdict));
    std::printf("  wall time                              %8.3f s\n", wall);
    std::printf("  engine thread CPU (with libusb)        %8.3f s\n", cpu);
    std::printf("  added to the update's wall time        %8.2f %%  (target %.0f %% or less)\n",
                share * 100.0, READ_BACK_SHARE_TARGET * 100.0);
    return share;
}

} // namespace

int main() {
    prctl(PR_SET_TIMERSLACK, 1);
    sim::bus bus;
    sim::dfuse_config config = sim::tolvekstation();
    config.erase_page_ms = ERASE_PAGE_MS;
    config.program_ms = PROGRAM_MS;
    sim::dfuse_device& device = bus.plug<sim::dfuse_device>("1-1", config);
    // The device's own record of the requests would count as the process's memory.
    device.set_logging(false);

    const temporary_directory files;
    const std::string path = files.path("image.bin");
    const bytes image = raw_image(IMAGE_SIZE);
    const bytes changed = with_tenth_of_pages_changed(image);
    register_progress_callback(count_report);
    std::printf("TolvekStation PRO, %zu-byte image, erase %u ms and program %u ms per page, %.0f s "
                "of pauses before the flag reports in every update\n\n",
                IMAGE_SIZE, ERASE_PAGE_MS, PROGRAM_MS, MANDATED_PAUSES_S);

    const double rss_before = peak_rss_mib();
    const char* const normal = "0x08000000:492000:reverse-erase";
    const char* const skipping = "0x08000000:492000:reverse-erase:skip-unchanged";
    const char* const verifying = "0x08000000:492000:reverse-erase:verify";
    // The device starts with its known pattern, and so does the update with verify.
    const measured_update full = timed_update(device, path, image, normal);
    const measured_update same = timed_update(device, path, image, skipping);
    const measured_update tenth = timed_update(device, path, changed, skipping);
    device.set_flash(sim::dfuse_pattern(device.flash().size()));
    const measured_update verified = timed_update(device, path, image, verifying);
    const double rss_peak = peak_rss_mib();

    print_update("full normal update", normal, full, full);
    print_update("the same image again", skipping, same, full);
    std::printf("  (target: within 0.10 of the full update)\n");
    print_update("an image with every tenth page changed", skipping, tenth, full);
    std::printf("  (target: within 0.20 of the full update)\n");
    print_update("full update with verify", verifying, verified, full);
    std::printf("  (target: at most 1.10 of the full update)\n");

    const double image_mib = static_cast<double>(IMAGE_SIZE) / (1024.0 * 1024.0);
    std::printf("peak RSS of the process                  %8.2f MiB (%.2f MiB before the calls)\n",
                rss_peak, rss_before);
    std::printf("growth during the four calls             %8.2f MiB (target %.2f MiB: image + 2)\n",
                rss_peak - rss_before, image_mib + 2.0);
    // The device and the file hold the image of the last update.
    const double readBackPart = timeReadBack(path, full.wall);
    const bool all_done =
        full.result == 0 && same.result == 0 && tenth.result == 0 && verified.result == 0;
    return all_done && readBackPart <= READ_BACK_SHARE_TARGET ? 0 : 1;
}
