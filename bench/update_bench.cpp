// Runs the application's normal update of a 492000-byte image against the simulated TolvekStation
// PRO with flash timings of its class (20 ms to erase a 2 KiB page, 50 ms to program one) and
// prints how the wall time compares with the time the device itself was busy plus the pauses
// before the success-flag reports, together with the engine thread's CPU time, the USB requests
// and the process's memory. The engine should never be what the user waits for. Then it runs the
// updater's read-back of the same image (two uploads and the comparison) and prints what it adds
// to the update's wall time.
#include "app/read_back.h"
#include "dfu/clock.h"
#include "dfu/progress.h"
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
constexpr uint32_t ERASE_PAGE_MS = 20;
constexpr uint32_t PROGRAM_MS = 50;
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

int32_t update(const std::string& path) {
    std::vector<std::string> arguments = {"zimflash",
                                          "-a",
                                          "0",
                                          "-d",
                                          "0483:df11",
                                          "--dfuse-address",
                                          "0x08000000:492000:reverse-erase",
                                          "-D",
                                          path};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    const output_capture silent;
    return dfumain_with_file(static_cast<int32_t>(argv.size()), argv.data(), path.c_str());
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
        outcome = readBack(QString::fromStdString(path), {}, nullptr);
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

    const temporary_directory files;
    const std::string path = files.path("image.bin");
    const bytes image = raw_image(IMAGE_SIZE);
    write_file(path, image);
    register_progress_callback(count_report);

    const double rss_before = peak_rss_mib();
    const double cpu_start = thread_cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    const int32_t result = update(path);
    const double wall = seconds_since(wall_start);
    const double cpu = thread_cpu_seconds() - cpu_start;
    const double rss_peak = peak_rss_mib();

    const double busy = static_cast<double>(device.busy_ms_reported()) / 1000.0;
    const bytes flash = device.flash();
    const bool written = std::equal(image.begin(), image.end(), flash.begin());
    const double image_mib = static_cast<double>(IMAGE_SIZE) / (1024.0 * 1024.0);

    std::printf("normal update of %zu bytes, erase %u ms and program %u ms per page: result %d, "
                "%s\n",
                IMAGE_SIZE, ERASE_PAGE_MS, PROGRAM_MS, result,
                written ? "flash holds the image" : "FLASH DIFFERS");
    std::printf("  wall time                              %8.3f s\n", wall);
    std::printf("  device busy (poll timeouts it asked)   %8.3f s\n", busy);
    std::printf("  pauses before the flag reports         %8.3f s\n", MANDATED_PAUSES_S);
    std::printf("  wall / (busy + pauses)                 %8.4f   (target 1.05 or less)\n",
                wall / (busy + MANDATED_PAUSES_S));
    std::printf("  engine thread CPU (with libusb)        %8.3f s\n", cpu);
    std::printf("  USB control requests                   %8u\n", device.requests_seen());
    std::printf("  progress reports to the callback       %8llu\n",
                static_cast<unsigned long long>(reports));
    std::printf("  status polls before the poll timeout   %8u   (must be 0)\n",
                device.early_polls());
    std::printf("  peak RSS of the process                %8.2f MiB (%.2f MiB before the call)\n",
                rss_peak, rss_before);
    std::printf("  growth during the call                 %8.2f MiB (target %.2f MiB: image + 2)\n",
                rss_peak - rss_before, image_mib + 2.0);
    const double readBackPart = timeReadBack(path, wall);
    return result != 0 || readBackPart > READ_BACK_SHARE_TARGET ? 1 : 0;
}
