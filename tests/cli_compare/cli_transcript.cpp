// SPDX-License-Identifier: MIT
// Runs one engine call of a fixed table on a simulated bus, in-process and on a simulated clock,
// and prints what came of it as diffable text: the status, both output streams byte for byte,
// and digests of every device's memory and requests and of every file left behind.
// scripts/compare-cli-output.sh runs each call with two builds and compares the transcripts, so
// the text must not depend on anything but the engine: files go in a fresh working directory and
// are named relative to it, and time moves only as the engine sleeps.
//
// Usage: cli_transcript --list | cli_transcript SCENARIO
// One call per process: the engine keeps settings from one call to the next.
#include "core/clock.h"
#include "engine/entry.h"
#include "sim/bus.h"
#include "sim/dfu_device.h"
#include "sim/dfuse_device.h"
#include "support/capture.h"
#include "support/firmware_bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The simulated clock: sleeps return at once and move time on, and the wall clock follows, so
// the progress bar shows the same reports on every run. A call that sleeps more than a day of
// simulated time is stuck in a loop; the sleep throws, which ends the call and shows in the
// transcript.
struct simulated_time {
    int64_t now_ms = 0;
    uint64_t sleeps = 0;
    uint64_t event_after_sleeps = 0;
    std::function<void()> event;
};

simulated_time clock_state;

constexpr int64_t STUCK_AFTER_MS = int64_t{24} * 60 * 60 * 1000;

void simulated_sleep(uint32_t milliseconds) {
    clock_state.now_ms += milliseconds;
    ++clock_state.sleeps;
    if (clock_state.event && clock_state.sleeps == clock_state.event_after_sleeps) {
        const std::function<void()> due = std::move(clock_state.event);
        clock_state.event = nullptr;
        due();
    }
    if (clock_state.now_ms > STUCK_AFTER_MS)
        throw std::runtime_error("the engine slept more than a day of simulated time");
}

int64_t simulated_wall_seconds() {
    return clock_state.now_ms / 1000;
}

int64_t simulated_monotonic_ms() {
    return clock_state.now_ms;
}

// FNV-1a: a digest that is the same on every machine and needs no library.
uint64_t digest(const bytes& data, uint64_t hash = 0xcbf29ce484222325u) {
    for (const uint8_t byte : data) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    }
    return hash;
}

std::string hex64(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string described(const bytes& data) {
    return std::to_string(data.size()) + " bytes, digest " + hex64(digest(data));
}

// Control characters, backslashes and bytes outside ASCII as escapes, so that the transcript is
// plain text whatever the engine prints.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte >= 0x7f) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            out += code;
        } else
            out += c;
    }
    return out;
}

// One transcript line per output line, broken after each newline and carriage return so that a
// diff shows the one progress report that changed.
void print_stream(const char* label, const std::string& text) {
    std::printf("%s: %zu bytes\n", label, text.size());
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        std::printf("  | %s\n",
                    escaped(std::string_view(text).substr(start, next - start)).c_str());
        start = next;
    }
}

// Everything the log holds of the conversation with the host, in one digest.
uint64_t log_digest(const std::vector<sim::log_entry>& log) {
    uint64_t hash = digest({});
    for (const sim::log_entry& entry : log) {
        bytes fields{static_cast<uint8_t>(entry.kind), entry.setup.request_type,
                     entry.setup.request};
        append_le16(fields, entry.setup.value);
        append_le16(fields, entry.setup.index);
        append_le16(fields, entry.setup.length);
        append_le32(fields, entry.interface);
        append_le32(fields, entry.value);
        append_le32(fields, static_cast<uint32_t>(entry.data.size()));
        hash = digest(entry.data, digest(fields, hash));
    }
    return hash;
}

uint64_t dfuse_log_digest(const std::vector<sim::dfuse_op>& log) {
    uint64_t hash = digest({});
    for (const sim::dfuse_op& op : log) {
        bytes fields{static_cast<uint8_t>(op.kind), static_cast<uint8_t>(op.status)};
        append_le32(fields, op.address);
        append_le32(fields, op.length);
        hash = digest(fields, hash);
    }
    return hash;
}

// The simulated bench of one scenario: the bus, the devices in the order they were plugged and
// the memory regions of the DfuSe ones.
class bench {
  public:
    sim::dfu_device& plug_dfu(const std::string& port, sim::dfu_config config) {
        sim::dfu_device& device = bus_.plug<sim::dfu_device>(port, config);
        plugged_.push_back({port, &device, nullptr, {}});
        return device;
    }

    sim::dfuse_device& plug_dfuse(const std::string& port, sim::dfuse_config config) {
        sim::dfuse_device& device = bus_.plug<sim::dfuse_device>(port, config);
        std::vector<uint32_t> starts;
        for (const sim::dfuse_region& region : config.regions)
            starts.push_back(region.start);
        plugged_.push_back({port, &device, &device, starts});
        return device;
    }

    // Plugs the device once the engine has slept `count` times: a device that comes while the
    // engine waits for one.
    void plug_after_sleeps(uint64_t count, std::function<void(bench&)> plug) {
        clock_state.event_after_sleeps = count;
        clock_state.event = [this, plug = std::move(plug)] { plug(*this); };
    }

    void print_devices() const {
        for (const plugged& p : plugged_) {
            const sim::dfu_device& device = *p.device;
            std::printf("device %s: %s at address %u after %u enumerations, state %u, status %u\n",
                        p.port.c_str(), device.present() ? "present" : "gone",
                        static_cast<unsigned>(device.address()), device.enumerations(),
                        static_cast<unsigned>(device.state()),
                        static_cast<unsigned>(device.status()));
            const std::vector<sim::log_entry> log = device.log();
            std::printf("  requests: %u seen, %zu logged, digest %s\n", device.requests_seen(),
                        log.size(), hex64(log_digest(log)).c_str());
            if (p.dfuse == nullptr) {
                std::printf("  memory: %s\n", described(device.memory()).c_str());
                continue;
            }
            for (const uint32_t start : p.region_starts)
                std::printf("  region 0x%08x: %s\n", start,
                            described(p.dfuse->region(start)).c_str());
            const std::vector<sim::dfuse_op> ops = p.dfuse->dfuse_log();
            std::printf("  dfuse operations: %zu, digest %s, address pointer 0x%08x\n", ops.size(),
                        hex64(dfuse_log_digest(ops)).c_str(), p.dfuse->address_pointer());
        }
        for (const std::string& failure : bus_.handler_failures())
            std::printf("bus failure: %s\n", escaped(failure).c_str());
    }

  private:
    struct plugged {
        std::string port;
        const sim::dfu_device* device;
        const sim::dfuse_device* dfuse;
        std::vector<uint32_t> region_starts;
    };

    sim::bus bus_;
    std::vector<plugged> plugged_;
};

// Devices.

constexpr uint32_t FLASH_START = 0x08000000;
constexpr uint32_t PAGE = 2048;
constexpr uint32_t FLAG_ADDRESS = 0x0807C000;
// Far beyond what any call here needs, so that a call stuck in a loop ends and the bus says why.
constexpr uint32_t REQUEST_LIMIT = 20000;

sim::dfuse_config tolvekstation() {
    sim::dfuse_config config = sim::tolvekstation();
    config.request_limit = REQUEST_LIMIT;
    return config;
}

// The TolvekStation with an earlier image and its success flag in flash.
sim::dfuse_device& plug_tolvekstation(bench& b, const std::string& port = "1-1",
                                      sim::dfuse_config config = tolvekstation()) {
    sim::dfuse_device& device = b.plug_dfuse(port, config);
    bytes flash = device.flash();
    const bytes earlier = firmware_image(40000);
    std::copy(earlier.begin(), earlier.end(), flash.begin());
    const bytes flag{0xEF, 0xBE, 0xAD, 0xDE};
    std::copy(flag.begin(), flag.end(), flash.begin() + (FLAG_ADDRESS - FLASH_START));
    device.set_flash(flash);
    return device;
}

// A plain DFU 1.1 device in DFU mode with some firmware in it.
sim::dfu_config plain_device() {
    sim::dfu_config config;
    config.vendor_id = 0x1209;
    config.dfu_product_id = 0xdf11;
    config.runtime_product_id = 0x7001;
    config.transfer_size = 1024;
    config.serial_number = "PLAIN1";
    config.alternate_names = {"firmware"};
    config.memory = raw_image(5000);
    config.request_limit = REQUEST_LIMIT;
    return config;
}

sim::dfu_config runtime_device() {
    sim::dfu_config config = plain_device();
    config.initial_state = sim::dfu_state::app_idle;
    config.serial_number = "RUN1";
    return config;
}

// Files, built byte by byte from the formats.

bytes text_bytes(std::string_view text) {
    return bytes(text.begin(), text.end());
}

// A DfuSe file of one image for alternate setting 0 with two elements, the TolvekStation's IDs
// in its suffix.
bytes dfuse_file() {
    const std::vector<std::pair<uint32_t, bytes>> elements{
        {FLASH_START, firmware_image(3000)},
        {FLASH_START + 4 * PAGE, raw_image(1500)},
    };
    bytes element_bytes;
    for (const auto& [address, data] : elements) {
        append_le32(element_bytes, address);
        append_le32(element_bytes, static_cast<uint32_t>(data.size()));
        element_bytes = concat(std::move(element_bytes), data);
    }
    constexpr size_t TARGET_NAME_SIZE = 255;
    bytes image = text_bytes("Target");
    image.push_back(0);    // alternate setting
    append_le32(image, 1); // named
    bytes name = text_bytes("TolvekStation firmware");
    name.resize(TARGET_NAME_SIZE, 0);
    image = concat(std::move(image), name);
    append_le32(image, static_cast<uint32_t>(element_bytes.size()));
    append_le32(image, static_cast<uint32_t>(elements.size()));
    image = concat(std::move(image), element_bytes);

    bytes file = text_bytes("DfuSe");
    file.push_back(1);    // format version
    append_le32(file, 0); // the image size, which nobody reads
    file.push_back(1);    // images
    file = concat(std::move(file), image);
    return with_suffix(file, {0x2200, 0xdf11, 0x0483, 0x011a});
}

void tolvek_with_image(bench& b, size_t size) {
    plug_tolvekstation(b);
    write_file("firmware.bin", firmware_image(size));
}

// The scenarios.

struct scenario {
    const char* name;
    std::vector<std::string> arguments; // after argument 0, "zimflash"
    void (*setup)(bench&);
};

void nothing(bench&) {}

void tolvek_only(bench& b) {
    plug_tolvekstation(b);
}

void plain_only(bench& b) {
    b.plug_dfu("1-1", plain_device());
}

void several(bench& b) {
    plug_tolvekstation(b, "1-1");
    b.plug_dfu("1-2", plain_device());
    b.plug_dfu("1-3", runtime_device());
}

void two_tolveks(bench& b) {
    tolvek_with_image(b, 6000);
    sim::dfuse_config second = tolvekstation();
    second.serial_number = "TS0002";
    plug_tolvekstation(b, "1-2", second);
}

void tolvek_small_image(bench& b) {
    tolvek_with_image(b, 6000);
}

void tolvek_update_image(bench& b) {
    tolvek_with_image(b, 100000);
}

void tolvek_skip_unchanged(bench& b) {
    // The first 40000 bytes are those already in flash, the rest differs.
    plug_tolvekstation(b);
    bytes image = firmware_image(40000);
    image.resize(60000, 0x5a);
    write_file("firmware.bin", image);
}

void plain_with_suffixed_file(bench& b) {
    b.plug_dfu("1-1", plain_device());
    write_file("firmware.dfu", with_suffix(raw_image(3000), {0x0200, 0xdf11, 0x1209, 0x0100}));
}

void runtime_only(bench& b) {
    b.plug_dfu("1-1", runtime_device());
}

void suffixed_file_only(bench&) {
    write_file("firmware.dfu", with_suffix(raw_image(3000)));
}

void runtime_with_file(bench& b) {
    b.plug_dfu("1-1", runtime_device());
    write_file("firmware.bin", raw_image(2500));
}

void tolvek_with_dfuse_file(bench& b) {
    plug_tolvekstation(b);
    write_file("firmware.dfu", dfuse_file());
}

void tolvek_image_into_flag_page(bench& b) {
    tolvek_with_image(b, FLAG_ADDRESS - FLASH_START + 1);
}

void tolvek_failing_block(bench& b) {
    sim::dfuse_config config = tolvekstation();
    config.failing_data_block = 20;
    plug_tolvekstation(b, "1-1", config);
    write_file("firmware.bin", firmware_image(100000));
}

void tolvek_leaving_mid_download(bench& b) {
    sim::dfuse_config config = tolvekstation();
    config.leave_after_data_block = 10;
    plug_tolvekstation(b, "1-1", config);
    write_file("firmware.bin", firmware_image(100000));
}

void plain_stalling_status(bench& b) {
    sim::dfu_device& device = b.plug_dfu("1-1", plain_device());
    device.inject({sim::dfu_getstatus, sim::fault_effect::stall, 2});
    write_file("firmware.bin", raw_image(5000));
}

void tolvek_read_protected(bench& b) {
    sim::dfuse_config config = tolvekstation();
    config.read_protected = {{FLASH_START + PAGE, 16}};
    plug_tolvekstation(b, "1-1", config);
}

void tolvek_arriving_later(bench& b) {
    write_file("firmware.bin", firmware_image(6000));
    b.plug_after_sleeps(3, [](bench& later) { plug_tolvekstation(later); });
}

void upload_file_present(bench& b) {
    b.plug_dfu("1-1", plain_device());
    write_file("upload.bin", text_bytes("already here"));
}

const std::vector<scenario>& scenarios() {
    static const std::vector<scenario> table = {
        // Calls that end before any USB access.
        {"help", {"--help"}, nothing},
        {"version", {"-V"}, nothing},
        {"unknown-short-option", {"-l", "-x"}, nothing},
        {"unknown-long-option", {"--frobnicate=3"}, nothing},
        {"ambiguous-long-option", {"--d", "1:2"}, nothing},
        {"missing-argument", {"-l", "--device"}, nothing},
        {"bad-number", {"-l", "-t", "12x"}, nothing},
        {"no-mode", {"-d", "0483:df11"}, nothing},
        {"bad-dfuse-modifier",
         {"-s", "0x08000000:frobnicate", "-D", "firmware.bin"},
         tolvek_small_image},
        // Listing.
        {"list-none", {"-l"}, nothing},
        {"list-tolvekstation", {"-l"}, tolvek_only},
        {"list-several", {"-l"}, several},
        {"list-several-verbose", {"-v", "-l"}, several},
        {"list-by-serial", {"-S", "PLAIN1", "-l"}, several},
        {"list-by-path", {"-p", "1-3", "-l"}, several},
        {"list-by-devnum", {"-n", "3", "-l"}, several},
        {"list-by-ids-and-alt", {"-d", "0483:df11", "-a", "1", "-l"}, several},
        // Uploads.
        {"upload-plain", {"-d", "1209:df11", "-U", "upload.bin"}, plain_only},
        {"upload-existing-file", {"-U", "upload.bin"}, upload_file_present},
        {"upload-dfuse",
         {"-a", "0", "-d", "0483:df11", "-s", "0x08000000:8192", "-U", "upload.bin"},
         tolvek_only},
        {"upload-dfuse-read-protected",
         {"-a", "0", "-s", "0x08000000:8192", "-U", "upload.bin"},
         tolvek_read_protected},
        // Downloads to the TolvekStation.
        {"download-leave",
         {"-a", "0", "-d", "0483:df11", "-s", "0x08000000:leave", "-D", "firmware.bin"},
         tolvek_small_image},
        {"download-verify",
         {"-a", "0", "-s", "0x08000000:verify", "-D", "firmware.bin"},
         tolvek_update_image},
        {"download-skip-unchanged",
         {"-a", "0", "-s", "0x08000000:skip-unchanged", "-D", "firmware.bin"},
         tolvek_skip_unchanged},
        {"download-mass-erase",
         {"-a", "0", "-s", "0x08000000:mass-erase:force", "-D", "firmware.bin"},
         tolvek_small_image},
        {"download-reverse-erase",
         {"-a", "0", "-d", "0483:df11", "--dfuse-address", "0x08000000:492000:reverse-erase", "-D",
          "firmware.bin"},
         tolvek_update_image},
        {"download-quiet",
         {"-q", "-a", "0", "-s", "0x08000000", "-D", "firmware.bin"},
         tolvek_small_image},
        {"download-verbose",
         {"-v", "-v", "-a", "0", "-s", "0x08000000:leave", "-D", "firmware.bin"},
         tolvek_small_image},
        {"download-dfuse-file", {"-a", "0", "-D", "firmware.dfu"}, tolvek_with_dfuse_file},
        {"download-into-flag-page",
         {"-a", "0", "-s", "0x08000000", "-D", "firmware.bin"},
         tolvek_image_into_flag_page},
        {"download-failing-block",
         {"-a", "0", "-s", "0x08000000", "-D", "firmware.bin"},
         tolvek_failing_block},
        {"download-device-leaves",
         {"-a", "0", "-s", "0x08000000", "-D", "firmware.bin"},
         tolvek_leaving_mid_download},
        {"download-several-devices",
         {"-a", "0", "-s", "0x08000000", "-D", "firmware.bin"},
         two_tolveks},
        {"download-chosen-by-serial",
         {"-a", "0", "-S", "TS0002", "-s", "0x08000000", "-D", "firmware.bin"},
         two_tolveks},
        {"download-waiting-for-device",
         {"-w", "-a", "0", "-s", "0x08000000", "-D", "firmware.bin"},
         tolvek_arriving_later},
        // Plain DFU 1.1 devices.
        {"download-no-device", {"-D", "firmware.dfu"}, suffixed_file_only},
        {"download-plain-suffix", {"-D", "firmware.dfu"}, plain_with_suffixed_file},
        {"download-plain-stalled-status", {"-D", "firmware.bin"}, plain_stalling_status},
        {"download-runtime-detach", {"-d", "1209:7001", "-D", "firmware.bin"}, runtime_with_file},
        {"detach", {"-e"}, runtime_only},
    };
    return table;
}

const scenario* find_scenario(std::string_view name) {
    for (const scenario& s : scenarios())
        if (name == s.name)
            return &s;
    return nullptr;
}

// A fresh working directory, removed with what the call left in it when the object goes.
class working_directory {
  public:
    working_directory() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(files_.path(""));
    }
    ~working_directory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    working_directory(const working_directory&) = delete;
    working_directory& operator=(const working_directory&) = delete;

    void print_files() const {
        std::map<std::string, bytes> files;
        for (const auto& entry : std::filesystem::directory_iterator(files_.path("")))
            files[entry.path().filename().string()] = read_file_bytes(entry.path().string());
        for (const auto& [name, content] : files)
            std::printf("file %s: %s\n", escaped(name).c_str(), described(content).c_str());
    }

  private:
    temporary_directory files_;
    std::filesystem::path previous_;
};

struct call_result {
    int32_t status = 0;
    std::string out;
    std::string err;
    std::string exception;
};

call_result call_engine(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"zimflash"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    call_result result;
    const output_capture capture;
    try {
        result.status = dfumain(static_cast<int32_t>(words.size()), argv.data());
    } catch (const std::exception& stuck) {
        result.exception = stuck.what();
    }
    result.out = capture.stdout_text();
    result.err = capture.stderr_text();
    return result;
}

int run(const scenario& s) {
    const working_directory directory;
    bench b;
    s.setup(b);
    set_engine_clock({simulated_sleep, simulated_wall_seconds, simulated_monotonic_ms});

    const call_result call = call_engine(s.arguments);

    std::printf("scenario %s\n", s.name);
    std::string command = "zimflash";
    for (const std::string& argument : s.arguments)
        command += " " + argument;
    std::printf("command: %s\n", escaped(command).c_str());
    if (!call.exception.empty())
        std::printf("exception: %s\n", escaped(call.exception).c_str());
    std::printf("status: %d\n", call.status);
    std::printf("simulated time: %lld ms in %llu sleeps\n",
                static_cast<long long>(clock_state.now_ms),
                static_cast<unsigned long long>(clock_state.sleeps));
    print_stream("stdout", call.out);
    print_stream("stderr", call.err);
    b.print_devices();
    directory.print_files();
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view usage = "usage: cli_transcript --list | cli_transcript SCENARIO\n";
    if (argc != 2) {
        std::fputs(usage.data(), stderr);
        return 64;
    }
    const std::string_view argument = argv[1];
    if (argument == "--list") {
        for (const scenario& s : scenarios())
            std::printf("%s\n", s.name);
        return 0;
    }
    const scenario* const chosen = find_scenario(argument);
    if (chosen == nullptr) {
        std::fprintf(stderr, "cli_transcript: no scenario %s\n%s", argv[1], usage.data());
        return 64;
    }
    return run(*chosen);
}
