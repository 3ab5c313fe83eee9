// SPDX-License-Identifier: MIT
// Updates 1, 2, 4 and 8 simulated TolvekStation PROs at once with `TolvekUpdate --batch`, each
// with a 492000-byte image at the device's own flash timings (20 ms to erase a 2 KiB page, 50 ms
// to program one), and prints for each count the wall time of the run against the one-device run,
// the run's CPU time and its peak memory per device. Each device flashes in parallel, so more
// devices should cost hardly any more time, and each should cost about its image in memory. Then,
// against four devices, it prints the batch's wall time beside four zimflash processes started at
// once, as a script would run them: the batch should be no slower, read-back included.
//
// Each program runs as a child process under umockdev's preload library, as umockdev-run starts
// one, and reaches the devices of this process's simulated bus; its CPU time and peak memory are
// its own (wait4). Each run gets a fresh bus, so that no run finds flash already written. Every
// device's requests are answered on umockdev's one handler thread of this process (its CPU time is
// printed as the bus's): with many devices each request may wait for the others', which real
// devices, each with its own hardware, do not.
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/firmware_bytes.h"
#include "timing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr size_t IMAGE_SIZE = 492000;
constexpr uint32_t ERASE_PAGE_MS = 20;
constexpr uint32_t PROGRAM_MS = 50;
constexpr uint32_t FLAG_OFFSET = 0x7C000;
constexpr const char* DFUSE_ADDRESS = "0x08000000:492000:reverse-erase";
constexpr double MIB = 1024.0 * 1024.0;

constexpr double WALL_RATIO_TARGET_4 = 1.15;
constexpr double WALL_RATIO_TARGET_8 = 1.30;
constexpr double BATCH_TO_CLI_TARGET = 1.20;
// Beyond the first device, each may add its image and this much.
constexpr double MEMORY_ALLOWANCE_MIB = 1.0;

double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double cpu_seconds(const rusage& usage) {
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

double own_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpu_seconds(usage);
}

// This process's environment with umockdev's preload library added: the child then reaches the
// simulated bus whose directory UMOCKDEV_DIR names.
std::vector<std::string> preloaded_environment() {
    const std::string preload = "libumockdev-preload.so.0";
    std::vector<std::string> variables;
    bool preloaded = false;
    for (char** variable = environ; *variable; ++variable) {
        std::string text = *variable;
        if (text.rfind("LD_PRELOAD=", 0) == 0) {
            text = "LD_PRELOAD=" + preload + ":" + text.substr(std::strlen("LD_PRELOAD="));
            preloaded = true;
        }
        variables.push_back(text);
    }
    if (!preloaded)
        variables.push_back("LD_PRELOAD=" + preload);
    return variables;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts a program on the simulated bus with its output in `log`; returns its process id, or 0.
// umockdev names the socket that stands for a process's uevent monitor after its descriptor
// number, in the bus's directory: programs that run at once must not get the same number, so the
// n-th (from 0) starts with n descriptors more in use.
pid_t spawn_on_bus(std::vector<std::string> arguments, const std::string& log, int nth) {
    std::vector<std::string> environment = preloaded_environment();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    for (int fd = 3; fd < 3 + nth; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr,
                                    pointers_to(arguments).data(), pointers_to(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::printf("FAIL: cannot start %s: %s\n", arguments[0].c_str(), std::strerror(spawned));
        return 0;
    }
    return pid;
}

struct child_end {
    int status = -1; // the exit status; -1 where it did not exit normally
    double cpu = 0;
    double peak_rss_mib = 0;
};

child_end wait_for(pid_t pid) {
    child_end end;
    int wait_status = 0;
    rusage usage{};
    if (pid == 0 || wait4(pid, &wait_status, 0, &usage) != pid)
        return end;
    end.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    end.cpu = cpu_seconds(usage);
    end.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return end;
}

std::string port_of(size_t index) {
    return "1-" + std::to_string(index + 1);
}

// `count` TolvekStations at their own timings, each with a serial number of its own, on ports
// 1-1, 1-2, ... of a bus of their own, with the flash they left the factory with.
struct fresh_devices {
    sim::bus bus;
    std::vector<sim::dfuse_device*> devices;

    explicit fresh_devices(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            sim::dfuse_config config = sim::tolvekstation();
            config.erase_page_ms = ERASE_PAGE_MS;
            config.program_ms = PROGRAM_MS;
            char serial[24];
            std::snprintf(serial, sizeof serial, "TS%04zu", i + 1);
            config.serial_number = serial;
            sim::dfuse_device& device = bus.plug<sim::dfuse_device>(port_of(i), config);
            // The devices' records of their requests would grow this process, not the child.
            device.set_logging(false);
            devices.push_back(&device);
        }
    }

    // Devices whose flash does not begin with the image followed by the success flag.
    size_t without_update(const bytes& image) const {
        const bytes flag{0xEF, 0xBE, 0xAD, 0xDE};
        return static_cast<size_t>(
            std::count_if(devices.begin(), devices.end(), [&](const sim::dfuse_device* device) {
                const bytes flash = device->flash();
                return !std::equal(image.begin(), image.end(), flash.begin()) ||
                       !std::equal(flag.begin(), flag.end(), flash.begin() + FLAG_OFFSET);
            }));
    }
};

struct measured_run {
    bool done = false; // every program ended with 0 and every device holds the image
    double wall = 0;
    double cpu = 0;       // of the child processes
    double bus_cpu = 0;   // of this process: the simulated devices and umockdev's handler
    double peak_rss = 0;  // the largest of the child processes, MiB
    double rss_total = 0; // the children's peaks added up, MiB
};

void print_log(const std::string& log) {
    const bytes text = read_file_bytes(log);
    std::printf("---- %s\n%.*s----\n", log.c_str(), static_cast<int>(text.size()),
                reinterpret_cast<const char*>(text.data()));
}

// Runs the commands at once against `count` fresh devices, until the last has ended.
measured_run run_at_once(size_t count, const std::vector<std::vector<std::string>>& commands,
                         const std::string& log_prefix, const bytes& image) {
    const fresh_devices fresh(count);
    measured_run run;
    std::vector<std::string> logs;
    std::vector<pid_t> pids;
    const double bus_cpu_start = own_cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    for (const std::vector<std::string>& command : commands) {
        logs.push_back(log_prefix + std::to_string(logs.size() + 1) + ".log");
        pids.push_back(spawn_on_bus(command, logs.back(), static_cast<int>(pids.size())));
    }
    std::vector<child_end> ends;
    for (const pid_t pid : pids)
        ends.push_back(wait_for(pid));
    run.wall = seconds_since(wall_start);
    run.bus_cpu = own_cpu_seconds() - bus_cpu_start;
    run.done = true;
    for (size_t i = 0; i < ends.size(); ++i) {
        run.cpu += ends[i].cpu;
        run.peak_rss = std::max(run.peak_rss, ends[i].peak_rss_mib);
        run.rss_total += ends[i].peak_rss_mib;
        if (ends[i].status != 0) {
            std::printf("FAIL: %s ended with %d\n", commands[i][0].c_str(), ends[i].status);
            print_log(logs[i]);
            run.done = false;
        }
    }
    if (const size_t missing = fresh.without_update(image)) {
        std::printf("FAIL: %zu of the %zu devices do not hold the image and the success flag\n",
                    missing, count);
        run.done = false;
    }
    return run;
}

measured_run batch_run(size_t count, const std::string& image_path,
                       const temporary_directory& files, const bytes& image) {
    const std::string prefix = files.path("batch-" + std::to_string(count) + "-");
    return run_at_once(
        count, {{TOLVEK_UPDATE_PROGRAM, "--batch", image_path, "--report", prefix + "report.json"}},
        prefix, image);
}

measured_run zimflash_runs(size_t count, const std::string& image_path,
                           const temporary_directory& files, const bytes& image) {
    std::vector<std::vector<std::string>> commands;
    for (size_t i = 0; i < count; ++i)
        commands.push_back({ZIMFLASH_PROGRAM, "-p", port_of(i), "-a", "0", "-d", "0483:df11",
                            "--dfuse-address", DFUSE_ADDRESS, "-D", image_path});
    return run_at_once(count, commands, files.path("zimflash-"), image);
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

} // namespace

int main() {
    prctl(PR_SET_TIMERSLACK, 1);
    const temporary_directory files;
    const std::string image_path = files.path("image.bin");
    const bytes image = firmware_image(IMAGE_SIZE);
    write_file(image_path, image);
    const double image_mib = static_cast<double>(IMAGE_SIZE) / MIB;
    const double memory_target = image_mib + MEMORY_ALLOWANCE_MIB;
    std::printf("TolvekStation PROs, %zu-byte image, erase %u ms and program %u ms per page; each "
                "run on fresh devices.\nEach program is a child process under umockdev's preload "
                "library; CPU and peak RSS are the child's own (wait4).\n\n",
                IMAGE_SIZE, ERASE_PAGE_MS, PROGRAM_MS);

    std::printf("TolvekUpdate --batch image.bin --report r.json (update and read-back of each)\n");
    std::printf(
        "devices  wall s  wall/wall(1)  target         CPU s  bus CPU s  peak RSS MiB  RSS/N MiB  "
        "growth/extra device MiB\n");
    bool all_done = true;
    bool targets_met = true;
    measured_run one;
    measured_run four;
    for (const size_t count : {1, 2, 4, 8}) {
        const measured_run run = batch_run(count, image_path, files, image);
        all_done = all_done && run.done;
        if (count == 1)
            one = run;
        if (count == 4)
            four = run;
        const double ratio = run.wall / one.wall;
        const double target =
            count == 4 ? WALL_RATIO_TARGET_4 : (count == 8 ? WALL_RATIO_TARGET_8 : 0);
        std::printf("%7zu %7.2f %13.3f", count, run.wall, ratio);
        if (target > 0) {
            std::printf(" <=%.2f %-6s", target, verdict(ratio <= target));
            targets_met = targets_met && ratio <= target;
        } else {
            std::printf(" %13s", "");
        }
        std::printf(" %6.2f %10.2f %13.2f %10.2f", run.cpu, run.bus_cpu, run.peak_rss,
                    run.peak_rss / static_cast<double>(count));
        if (count > 1) {
            const double growth = (run.peak_rss - one.peak_rss) / static_cast<double>(count - 1);
            std::printf(" %13.2f (%s)", growth, verdict(growth <= memory_target));
            targets_met = targets_met && growth <= memory_target;
        }
        std::printf("\n");
    }
    std::printf("growth/extra device = (peak RSS(N) - peak RSS(1)) / (N - 1); target %.2f MiB or "
                "less (the image, %.2f MiB, + %.0f MiB). RSS/N spreads the whole process over the "
                "devices, Qt and libusb included (%.2f MiB with one device).\n",
                memory_target, image_mib, MEMORY_ALLOWANCE_MIB, one.peak_rss);
    std::printf("bus CPU: this process, which answers every device's requests on umockdev's "
                "handler thread.\n\n");

    const measured_run scripts = zimflash_runs(4, image_path, files, image);
    all_done = all_done && scripts.done;
    const double batch_to_cli = four.wall / scripts.wall;
    targets_met = targets_met && batch_to_cli <= BATCH_TO_CLI_TARGET;
    std::printf("four devices: the batch above against four zimflash processes started at once\n");
    std::printf("  TolvekUpdate --batch (updates, then reads each back)  %8.2f s  CPU %5.2f s  bus "
                "CPU %5.2f s  peak RSS %6.2f MiB\n",
                four.wall, four.cpu, four.bus_cpu, four.peak_rss);
    std::printf("  4 x zimflash -p 1-K ... -D image.bin (no read-back)   %8.2f s  CPU %5.2f s  bus "
                "CPU %5.2f s  peak RSS %6.2f MiB together, %.2f MiB the largest\n",
                scripts.wall, scripts.cpu, scripts.bus_cpu, scripts.rss_total, scripts.peak_rss);
    std::printf("  batch / zimflash                                      %8.3f    (target %.2f or "
                "less: %s)\n",
                batch_to_cli, BATCH_TO_CLI_TARGET, verdict(batch_to_cli <= BATCH_TO_CLI_TARGET));
    if (!all_done)
        std::printf("FAIL: not every run updated and verified every device\n");
    return all_done && targets_met ? 0 : 1;
}
