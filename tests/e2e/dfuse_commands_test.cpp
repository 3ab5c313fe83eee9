// SPDX-License-Identifier: MIT
// DfuSe commands, data blocks and the leave request through whole engine calls against the
// simulated TolvekStation PRO boot loader: how the engine polls the device after each of them,
// when it sleeps, which failed status requests it absorbs and when it gives up.
#include "engine/engine_context.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/engine_call.h"
#include "support/fake_clock.h"
#include "support/firmware_bytes.h"
#include "tolvekstation_fixture.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using sim::dfuse_op;
using sim::dfuse_op_kind;
using sim::fault_effect;
using strings = std::vector<std::string>;
using config_change = void (*)(sim::dfuse_config&);

constexpr uint32_t BUSY_LIMIT_MS = 600000;
constexpr uint32_t LARGEST_POLL_TIMEOUT_MS = 0xFFFFFF;
constexpr uint32_t FOREVER = UINT32_MAX;
// Far more than any call here needs, so that a host looping for ever fails fast and the bus
// says why.
constexpr uint32_t REQUEST_LIMIT = 5000;

const std::string TOLVEKSTATION_IDS = "0483:df11";
const std::string STUCK = "Device stuck after special command request\n";
const std::string BUSY_LIMIT =
    "Device stayed in state dfuDNBUSY for more than 600 seconds, giving up\n";
// What a status request that did not bring 6 bytes leaves in the report.
const std::string NO_REPORT = "DFU state(10) = dfuERROR, status(14) = Something went wrong, but "
                              "the device does not know what it was\n";

void no_change(sim::dfuse_config&) {}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Engine arguments for the device with `ids`, alternate setting 0 and the DfuSe string.
strings call_for(const std::string& ids, const std::string& dfuse_string,
                 const strings& more = {}) {
    strings arguments{"-a", "0", "-d", ids, "-s", dfuse_string};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

strings dfuse_call(const std::string& dfuse_string, const strings& more = {}) {
    return call_for(TOLVEKSTATION_IDS, dfuse_string, more);
}

strings mass_erase_call() {
    return dfuse_call("0x08000000:mass-erase:force");
}

strings leave_call() {
    return dfuse_call("0x08000000", {"-L"});
}

strings verbosely(strings call, int level) {
    call.insert(call.begin(), static_cast<size_t>(level), "-v");
    return call;
}

// The class requests a device received, named by what they do: DfuSe commands by their name,
// DFU_DNLOAD with data "BLOCK", without data "LEAVE".
std::string download_name(const sim::log_entry& entry) {
    if (entry.data.empty())
        return "LEAVE";
    if (entry.setup.value != 0)
        return "BLOCK";
    if (entry.data.size() == 1)
        return entry.data[0] == 0x41 ? "MASS_ERASE" : "READ_UNPROTECT";
    return entry.data[0] == 0x21 ? "SET_ADDRESS" : "ERASE_PAGE";
}

std::string request_name(const sim::log_entry& entry) {
    const sim::setup_packet& setup = entry.setup;
    if (setup.request_type == 0x21 && setup.request == 1)
        return download_name(entry);
    if (setup.request_type == 0xa1 && setup.request == 3)
        return "GETSTATUS";
    if (setup.request_type == 0x21 && setup.request == 4)
        return "CLRSTATUS";
    if (setup.request_type == 0x21 && setup.request == 6)
        return "ABORT";
    return "other";
}

strings class_requests(const sim::usb_device& device) {
    strings names;
    for (const sim::log_entry& entry : device.control_requests())
        if ((entry.setup.request_type & 0x60) == 0x20)
            names.push_back(request_name(entry));
    return names;
}

uint32_t status_requests_before_first(const strings& names, const std::string& target) {
    const auto first = std::find(names.begin(), names.end(), target);
    return static_cast<uint32_t>(std::count(names.begin(), first, "GETSTATUS"));
}

// The requests from the last one named `name` on.
strings from_last(const strings& names, const std::string& name) {
    const auto last = std::find(names.rbegin(), names.rend(), name);
    return last == names.rend() ? strings{} : strings(std::prev(last.base()), names.end());
}

// The status requests right after every request named `name`.
std::vector<size_t> polls_after_each(const strings& names, const std::string& name) {
    std::vector<size_t> polls;
    for (auto at = names.begin(); at != names.end(); ++at) {
        if (*at != name)
            continue;
        const auto end = std::find_if(at + 1, names.end(),
                                      [](const std::string& n) { return n != "GETSTATUS"; });
        polls.push_back(static_cast<size_t>(end - at - 1));
    }
    return polls;
}

std::vector<dfuse_op> erases(const sim::dfuse_device& device) {
    std::vector<dfuse_op> found;
    for (const dfuse_op& o : device.dfuse_log())
        if (o.kind == dfuse_op_kind::erase_page || o.kind == dfuse_op_kind::mass_erase)
            found.push_back(o);
    return found;
}

std::vector<uint32_t> repeated(uint32_t value, size_t count) {
    return std::vector<uint32_t>(count, value);
}

std::vector<uint32_t> joined(std::vector<uint32_t> head, const std::vector<uint32_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A DfuSe file with one image for alternate setting 0 holding one element.
bytes dfuse_file(uint32_t address, const bytes& element) {
    bytes target{'T', 'a', 'r', 'g', 'e', 't', 0};
    target.resize(target.size() + 4 + 255, 0); // not named
    const auto element_size = static_cast<uint32_t>(element.size());
    append_le32(target, 8 + element_size);
    append_le32(target, 1);
    append_le32(target, address);
    append_le32(target, element_size);
    bytes file{'D', 'f', 'u', 'S', 'e', 1};
    append_le32(file, static_cast<uint32_t>(11 + target.size() + element.size()));
    file.push_back(1);
    return with_suffix(concat(concat(file, target), element));
}

sim::dfuse_config device_with(config_change change) {
    sim::dfuse_config config = sim::tolvekstation();
    change(config);
    return config;
}

class DfuseCommands : public tolvekstation_fixture {
  protected:
    sim::dfuse_device& plug(sim::dfuse_config config = sim::tolvekstation()) {
        return tolvekstation_fixture::plug(std::move(config), REQUEST_LIMIT);
    }

    // One engine call on a clock of its own; the verbosity is that of the call's own options.
    engine_call_output run(const strings& arguments) {
        default_engine_context().verbose = 0;
        clock_.reset();
        clock_.emplace();
        return call_engine(arguments);
    }

    // The poll-timeout sleeps of the last call: the run's own status checks sleep 0.
    std::vector<uint32_t> waits() const {
        std::vector<uint32_t> found = clock_->sleeps();
        found.erase(std::remove(found.begin(), found.end(), 0u), found.end());
        return found;
    }

    uint64_t slept_ms() const { return clock_->total_slept_ms(); }

    std::string firmware(const bytes& content) { return stored(content, "firmware.bin"); }

    // A device of `config` whose status requests fail as `effect` says, `times` times, from the
    // `poll`-th (1-based) one after the first request named `target` on. Where that is, the same
    // call on a device of `config` without the fault shows.
    sim::dfuse_device& plug_with_status_fault(const sim::dfuse_config& config, const strings& call,
                                              const std::string& target, uint32_t poll,
                                              fault_effect effect, uint32_t times) {
        const sim::dfuse_device& trial = plug(config);
        run(call);
        const strings requests = class_requests(trial);
        EXPECT_NE(std::find(requests.begin(), requests.end(), target), requests.end())
            << "the call sends no " << target;
        const uint32_t before = status_requests_before_first(requests, target);
        sim::dfuse_device& device = plug(config);
        device.inject({sim::dfu_getstatus, effect, before + poll - 1, times, 0});
        return device;
    }

    // The same process goes on working: a normal update of a fresh device succeeds.
    void expect_next_update_succeeds() {
        sim::dfuse_device& device = plug();
        const bytes image = raw_image(3000);
        const engine_call_output next =
            run(dfuse_call("0x08000000:reverse-erase", {"-D", firmware(image)}));
        EXPECT_EQ(next.result, 0) << "next call: " << next.err;
        const bytes flash = device.flash();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    }

  private:
    std::optional<fake_clock> clock_;
};

TEST_F(DfuseCommands, MassEraseTakesAFirstReportOfExactly100MsAsThirtyFiveSeconds) {
    struct case_row {
        uint32_t reported_ms;
        uint32_t busy_answers;
        std::vector<uint32_t> waits;
        bool announced;
    };
    const case_row cases[] = {
        {100, 1, {35000}, true},
        {99, 1, {99}, false},
        {101, 1, {101}, false},
        {100, 3, {35000, 100, 100}, true}, // only the first report counts
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(std::to_string(row.reported_ms) + " ms, " + std::to_string(row.busy_answers) +
                     " busy answers");
        sim::dfuse_config config = sim::tolvekstation();
        config.mass_erase_ms = row.reported_ms;
        config.busy_answers = row.busy_answers;
        const sim::dfuse_device& device = plug(config);

        const engine_call_output call = run(mass_erase_call());

        EXPECT_EQ(call.result, 0) << call.err;
        EXPECT_EQ(waits(), row.waits);
        EXPECT_EQ(contains(call.out, "Setting timeout to 35 seconds\n"), row.announced) << call.out;
        EXPECT_EQ(erases(device), std::vector<dfuse_op>{dfuse_op_at(dfuse_op_kind::mass_erase)});
    }
}

// Every erase and block sleeps what the device reports for it, page erases at 100 ms included;
// the address pointer's zero reports never sleep. The flag page is erased before the image in the
// standard order too.
TEST_F(DfuseCommands, EachBusyReportSleepsItsPollTimeout) {
    sim::dfuse_config config = sim::tolvekstation();
    config.erase_page_ms = 100;
    config.program_ms = 7;
    config.busy_answers = 2;
    plug(config);

    const engine_call_output call =
        run(dfuse_call("0x08000000", {"-D", firmware(raw_image(3000))}));

    ASSERT_EQ(call.result, 0) << call.err;
    const std::vector<uint32_t> erase = repeated(100, 2);
    const std::vector<uint32_t> block = repeated(7, 2);
    // The flag page erased, two image pages erased, written; the flag page erased, written.
    EXPECT_EQ(waits(), joined(joined(joined(erase, joined(erase, erase)), joined(block, block)),
                              joined(erase, block)));
}

// The simulated device reports 0 ms for the address pointer, which is never slept; a device whose
// every report counts as 5 ms (a short-poll quirk) is given that pause before each status request
// of the address pointer too, as for every other command, instead of being asked at once.
TEST_F(DfuseCommands, SetAddressSleepsThePollTimeoutItIsGiven) {
    sim::dfuse_config config = sim::tolvekstation();
    config.vendor_id = 0x0763;
    config.dfu_product_id = config.runtime_product_id = 0x2806;
    config.busy_answers = 3;
    const sim::dfuse_device& device = plug(config);

    const engine_call_output call =
        run(verbosely(call_for("0763:2806", "0x08000000", {"-D", firmware(raw_image(2048))}), 2));

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_EQ(
        occurrences(call.err, "   Poll timeout 5 ms on command SET_ADDRESS (state=dfuDNBUSY)\n"),
        6u)
        << call.err;
    EXPECT_EQ(polls_after_each(class_requests(device), "SET_ADDRESS"), (std::vector<size_t>{4, 4}));
    // One sleep after the run's status check and one after the abort; three per busy report of
    // the three erases (the flag page first), the two address pointers and the two blocks.
    EXPECT_EQ(waits(), repeated(5, 1 + 7 * 3 + 1));
}

// A device that asks for the largest poll timeout while idle is waited for no longer than a busy
// device would be, also by the aborts after the download and around each read-back.
TEST_F(DfuseCommands, NoWaitOfAnIdleDeviceOutlastsTheBusyLimit) {
    sim::dfuse_config config = sim::tolvekstation();
    config.idle_poll_timeout_ms = LARGEST_POLL_TIMEOUT_MS;
    plug(config);

    const engine_call_output call =
        run(dfuse_call("0x08000000:verify", {"-D", firmware(raw_image(2048))}));

    ASSERT_EQ(call.result, 0) << call.err;
    const std::vector<uint32_t> found = waits();
    EXPECT_EQ(std::count(found.begin(), found.end(), LARGEST_POLL_TIMEOUT_MS), 0);
    EXPECT_EQ(*std::max_element(found.begin(), found.end()), BUSY_LIMIT_MS);
}

TEST_F(DfuseCommands, FailedStatusRequestsOfACommandEndTheCall) {
    const strings download = dfuse_call("0x08000000", {"-D", firmware(raw_image(2048))});
    const strings unprotect = dfuse_call("0x08000000:unprotect:force");
    struct case_row {
        const char* what;
        config_change change;
        strings call;
        const char* target;
        uint32_t poll;
        fault_effect effect;
        uint32_t times;
        int32_t status;
        std::string message;
    };
    const auto wrong_state = [](const char* name) {
        return NO_REPORT + "Wrong state after command \"" + name + "\" download\n";
    };
    const auto get_status_error = [](const char* name, const char* error) {
        return std::string("Error during special command \"") + name + "\" get_status: " + error +
               "\n";
    };
    const case_row cases[] = {
        {"mass erase, first report cut short", no_change, mass_erase_call(), "MASS_ERASE", 1,
         fault_effect::short_reply, 1, 76, wrong_state("MASS_ERASE")},
        {"page erase, first report cut short", no_change, download, "ERASE_PAGE", 1,
         fault_effect::short_reply, 1, 76, wrong_state("ERASE_PAGE")},
        {"address pointer, first report cut short", no_change, leave_call(), "SET_ADDRESS", 1,
         fault_effect::short_reply, 1, 76, wrong_state("SET_ADDRESS")},
        {"read unprotect, first report cut short", no_change, unprotect, "READ_UNPROTECT", 1,
         fault_effect::short_reply, 1, 76, wrong_state("READ_UNPROTECT")},
        {"a later report cut short", [](sim::dfuse_config& c) { c.busy_answers = 2; },
         mass_erase_call(), "MASS_ERASE", 2, fault_effect::short_reply, 1, 74,
         "MASS_ERASE not correctly executed\n"},
        {"four stalls", no_change, mass_erase_call(), "MASS_ERASE", 1, fault_effect::stall, 4, 74,
         get_status_error("MASS_ERASE", "-9 (LIBUSB_ERROR_PIPE)")},
        {"a stall after a zero poll timeout",
         [](sim::dfuse_config& c) {
             c.mass_erase_ms = 0;
             c.busy_answers = 2;
         },
         mass_erase_call(), "MASS_ERASE", 2, fault_effect::stall, 1, 74,
         get_status_error("MASS_ERASE", "-9 (LIBUSB_ERROR_PIPE)")},
        {"a stall after the address pointer's first report", no_change, leave_call(), "SET_ADDRESS",
         2, fault_effect::stall, 1, 74, get_status_error("SET_ADDRESS", "-9 (LIBUSB_ERROR_PIPE)")},
        {"device gone", no_change, download, "ERASE_PAGE", 1, fault_effect::no_device, 1, 74,
         get_status_error("ERASE_PAGE", "-4 (LIBUSB_ERROR_NO_DEVICE)")},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        const sim::dfuse_device& device = plug_with_status_fault(
            device_with(row.change), row.call, row.target, row.poll, row.effect, row.times);

        const engine_call_output call = run(row.call);

        EXPECT_EQ(call.result, row.status) << call.err;
        EXPECT_TRUE(ends_with(call.err, row.message)) << call.err;
        EXPECT_EQ(class_requests(device).back(), "GETSTATUS") << "nothing after the failure";

        expect_next_update_succeeds();
    }
}

TEST_F(DfuseCommands, CommandsTheDeviceRefusesEndTheCall) {
    struct case_row {
        const char* what;
        config_change change;
        std::optional<sim::fault> fault;
        std::string message;
    };
    const case_row cases[] = {
        {"the command's transfer stalls", no_change,
         sim::fault{{0x21, 1, 0}, fault_effect::stall, 0, 1, 0},
         "dfuse_download: libusb_control_transfer returned -9 (LIBUSB_ERROR_PIPE)\n"
         "Error during special command \"ERASE_PAGE\" download: -9 (LIBUSB_ERROR_PIPE)\n"},
        {"the erase fails", [](sim::dfuse_config& c) { c.failing_erase_page = 2; }, std::nullopt,
         "ERASE_PAGE not correctly executed\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_device& device = plug(device_with(row.change));
        if (row.fault)
            device.inject(*row.fault);

        const engine_call_output call =
            run(dfuse_call("0x08000000", {"-D", firmware(raw_image(3000))}));

        EXPECT_EQ(call.result, 74);
        EXPECT_TRUE(ends_with(call.err, row.message)) << call.err;
        EXPECT_EQ(device.data_blocks(), 0u);
    }
}

TEST_F(DfuseCommands, ThreeStalledStatusRequestsAreAbsorbed) {
    const std::string command_stall = "* Device stalled USB pipe, reusing last poll timeout\n";
    const std::string block_stall = " * Pipe error, retrying get_status\n";
    const strings download = dfuse_call("0x08000000", {"-D", firmware(raw_image(2048))});
    struct case_row {
        const char* what;
        strings call;
        const char* target;
        uint32_t times;
        std::string message;
        std::vector<uint32_t> waits;
    };
    const case_row cases[] = {
        // The first wait of a command is 10 ms; a stall keeps it.
        {"mass erase", mass_erase_call(), "MASS_ERASE", 3, command_stall, {10, 10, 10, 40}},
        // The stalled first report keeps the address pointer's first wait of 10 ms.
        {"address pointer", download, "SET_ADDRESS", 1, command_stall, {20, 20, 10, 5, 20, 5}},
        // No sleep follows a block's stall: flag page erase, page erase, block, flag page erase,
        // flag block.
        {"data block", download, "BLOCK", 3, block_stall, {20, 20, 5, 20, 5}},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        plug_with_status_fault(sim::tolvekstation(), row.call, row.target, 1, fault_effect::stall,
                               row.times);

        const engine_call_output call = run(verbosely(row.call, 1));

        EXPECT_EQ(call.result, 0) << call.err;
        EXPECT_EQ(occurrences(call.err, row.message), row.times) << call.err;
        EXPECT_EQ(waits(), row.waits);
    }
}

TEST_F(DfuseCommands, FailedStatusRequestsOfABlockFailTheChunk) {
    struct case_row {
        const char* what;
        const char* dfuse_string;
        fault_effect effect;
        uint32_t times;
        std::string message;
        bool failed_on_stdout;
    };
    const case_row cases[] = {
        {"four stalls", "0x08000000", fault_effect::stall, 4,
         "Error during download get_status: -9 (LIBUSB_ERROR_PIPE)\n"
         "Failed to write whole chunk: -9 of 2048 bytes\n",
         false},
        {"device gone", "0x08000000", fault_effect::no_device, 1,
         "Error during download get_status: -4 (LIBUSB_ERROR_NO_DEVICE)\n"
         "Failed to write whole chunk: -4 of 2048 bytes\n",
         false},
        {"report cut short", "0x08000000", fault_effect::short_reply, 1,
         NO_REPORT + "Failed to write whole chunk: -1 of 2048 bytes\n", true},
        // A stall counts as a busy report, which ends the block's polling with the unknown
        // status that the failed request left.
        {"one stall with will-reset", "0x08000000:will-reset", fault_effect::stall, 1,
         "DFU state(4) = dfuDNBUSY, status(14) = Something went wrong, but the device does not "
         "know what it was\nFailed to write whole chunk: -1 of 2048 bytes\n",
         true},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        const strings call_arguments =
            dfuse_call(row.dfuse_string, {"-D", firmware(raw_image(2048))});
        const sim::dfuse_device& device = plug_with_status_fault(
            sim::tolvekstation(), call_arguments, "BLOCK", 1, row.effect, row.times);

        const engine_call_output call = run(call_arguments);

        EXPECT_EQ(call.result, 74);
        EXPECT_TRUE(ends_with(call.err, row.message)) << call.err;
        EXPECT_EQ(contains(call.out, " failed!\n"), row.failed_on_stdout) << call.out;
        EXPECT_EQ(device.data_blocks(), 1u);
    }
}

TEST_F(DfuseCommands, HundredZeroTimeoutReportsInARowMeanStuck) {
    struct case_row {
        const char* what;
        config_change change;
        strings call;
        const char* command;
        std::vector<uint32_t> waits;
    };
    // A device that asks for no wait is still polled no faster than every 5 ms; the address
    // pointer is polled at once.
    const case_row cases[] = {
        {"mass erase", [](sim::dfuse_config& c) { c.mass_erase_ms = 0; }, mass_erase_call(),
         "MASS_ERASE", repeated(5, 99)},
        {"page erase", [](sim::dfuse_config& c) { c.erase_page_ms = 0; },
         dfuse_call("0x08000000", {"-D", firmware(raw_image(2048))}), "ERASE_PAGE",
         repeated(5, 99)},
        {"address pointer", no_change, leave_call(), "SET_ADDRESS", {}},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = device_with(row.change);
        config.busy_answers = FOREVER;
        const sim::dfuse_device& device = plug(config);

        const engine_call_output call = run(row.call);

        EXPECT_EQ(call.result, 74);
        EXPECT_TRUE(ends_with(call.err, STUCK)) << call.err;
        const strings tail = from_last(class_requests(device), row.command);
        EXPECT_EQ(tail.size(), 101u);
        EXPECT_EQ(std::count(tail.begin(), tail.end(), "GETSTATUS"), 100);
        EXPECT_EQ(waits(), row.waits);
    }
}

// Busy reports of one command that mix zero and non-zero poll timeouts: each is waited for as it
// asks (a zero one for the 5 ms minimum), and a non-zero one starts the count of zero reports
// afresh, so 99 zeros between them never count as stuck.
TEST_F(DfuseCommands, BusyReportsMixingZeroAndNonZeroPollTimeouts) {
    std::vector<uint32_t> cycle = repeated(0, 99);
    cycle.push_back(10);
    sim::dfuse_config config = sim::tolvekstation();
    config.busy_answers = 250;
    config.busy_timeouts_ms = cycle;
    plug(config);

    const engine_call_output call = run(mass_erase_call());

    EXPECT_EQ(call.result, 0) << call.err;
    std::vector<uint32_t> expected;
    for (uint32_t answer = 0; answer < 250; ++answer)
        expected.push_back(cycle[answer % cycle.size()] == 0 ? 5 : 10);
    EXPECT_EQ(waits(), expected);
}

// A device busy for ever is given up after 600 s of simulated time; no poll timeout, however
// long, is slept past that.
TEST_F(DfuseCommands, CommandPollingGivesUpAfterTenMinutes) {
    struct case_row {
        const char* what;
        config_change change;
        strings call;
        std::vector<uint32_t> waits;
    };
    const case_row cases[] = {
        {"mass erase, largest poll timeout",
         [](sim::dfuse_config& c) { c.mass_erase_ms = LARGEST_POLL_TIMEOUT_MS; },
         mass_erase_call(),
         {BUSY_LIMIT_MS}},
        {"mass erase, 7 s poll timeout", [](sim::dfuse_config& c) { c.mass_erase_ms = 7000; },
         mass_erase_call(), joined(repeated(7000, 85), {5000})},
        {"page erase, largest poll timeout",
         [](sim::dfuse_config& c) { c.erase_page_ms = LARGEST_POLL_TIMEOUT_MS; },
         dfuse_call("0x08000000", {"-D", firmware(raw_image(2048))}),
         {BUSY_LIMIT_MS}},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = device_with(row.change);
        config.busy_answers = FOREVER;
        plug(config);

        const engine_call_output call = run(row.call);

        EXPECT_EQ(call.result, 74);
        EXPECT_TRUE(ends_with(call.err, BUSY_LIMIT)) << call.err;
        EXPECT_EQ(waits(), row.waits);
        EXPECT_EQ(slept_ms(), BUSY_LIMIT_MS);
    }
}

// A command that finishes during the last wait, which the limit shortens, is asked about once
// more and succeeds.
TEST_F(DfuseCommands, ACommandThatFinishesDuringTheLastWaitSucceeds) {
    sim::dfuse_config config = sim::tolvekstation();
    config.mass_erase_ms = 7000;
    config.busy_answers = 86;
    plug(config);

    const engine_call_output call = run(mass_erase_call());

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_EQ(waits(), joined(repeated(7000, 85), {5000}));
}

// A device still at work on a command that an earlier call sent and never saw finish: the
// command as it went out, answered busy once, and nothing after it.
void leave_mass_erase_running() {
    libusb_context* usb = nullptr;
    ASSERT_EQ(libusb_init(&usb), 0);
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(usb, 0x0483, 0xdf11);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(libusb_claim_interface(handle, 0), 0);
    uint8_t mass_erase = 0x41;
    EXPECT_EQ(libusb_control_transfer(handle, 0x21, 1, 0, 0, &mass_erase, 1, 1000), 1);
    uint8_t status[6] = {};
    EXPECT_EQ(libusb_control_transfer(handle, 0xa1, 3, 0, 0, status, 6, 1000), 6);
    EXPECT_EQ(status[4], 4) << "dfuDNBUSY";
    libusb_release_interface(handle, 0);
    libusb_close(handle);
    libusb_exit(usb);
}

// The next call waits for such a device by time, at the poll timeouts it asks for, however many
// status requests that takes; it gives up only after the busy limit and says what it waited for.
TEST_F(DfuseCommands, AnOperationOfAnEarlierCallIsWaitedForByTime) {
    struct case_row {
        const char* what;
        uint32_t mass_erase_ms;
        uint32_t busy_answers;
        int32_t status;
    };
    const case_row cases[] = {
        {"30 answers of 100 ms", 100, 30, 0},
        {"busy for ever", 1000, FOREVER, 76},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = sim::tolvekstation();
        config.mass_erase_ms = row.mass_erase_ms;
        config.busy_answers = row.busy_answers;
        sim::dfuse_device& device = plug(config);
        leave_mass_erase_running();
        const bytes image = raw_image(3000);

        const engine_call_output call =
            run(dfuse_call("0x08000000:reverse-erase", {"-D", firmware(image)}));

        EXPECT_EQ(call.result, row.status) << call.err;
        EXPECT_EQ(occurrences(call.out, "Waiting for the operation in progress\n"), 1u);
        if (row.status == 0) {
            const std::vector<uint32_t> slept = waits();
            EXPECT_EQ(std::vector<uint32_t>(slept.begin(), slept.begin() + 29), repeated(100, 29));
            EXPECT_TRUE(std::equal(image.begin(), image.end(), device.flash().begin()));
        } else {
            EXPECT_TRUE(ends_with(call.err,
                                  "Device still busy with an operation of an earlier call "
                                  "(state dfuDNBUSY) after waiting 600 seconds for it, "
                                  "giving up\n"))
                << call.err;
            EXPECT_EQ(slept_ms(), BUSY_LIMIT_MS);
            EXPECT_EQ(erases(device),
                      std::vector<dfuse_op>{dfuse_op_at(dfuse_op_kind::mass_erase)});
        }
    }
}

// A block still busy after its wait has reached the limit is given up; one that finished during
// that last, shortened wait is asked about once more and succeeds.
TEST_F(DfuseCommands, BlockPollingGivesUpAfterTenMinutes) {
    struct case_row {
        uint32_t program_ms;
        uint32_t busy_answers;
        int32_t status;
        std::vector<uint32_t> waits;
    };
    const case_row cases[] = {
        {LARGEST_POLL_TIMEOUT_MS, 2, 74, {20, 20, 20, 20, BUSY_LIMIT_MS}},
        {LARGEST_POLL_TIMEOUT_MS, 1, 0, {20, 20, BUSY_LIMIT_MS, 20, BUSY_LIMIT_MS}},
        {BUSY_LIMIT_MS - 1, 1, 0, {20, 20, BUSY_LIMIT_MS - 1, 20, BUSY_LIMIT_MS - 1}},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(std::to_string(row.program_ms) + " ms, " + std::to_string(row.busy_answers) +
                     " busy answers");
        sim::dfuse_config config = sim::tolvekstation();
        config.program_ms = row.program_ms;
        config.busy_answers = row.busy_answers;
        plug(config);

        const engine_call_output call =
            run(dfuse_call("0x08000000", {"-D", firmware(raw_image(2048))}));

        EXPECT_EQ(call.result, row.status) << call.err;
        EXPECT_EQ(waits(), row.waits);
        if (row.status != 0) {
            EXPECT_TRUE(
                ends_with(call.err, BUSY_LIMIT + "Failed to write whole chunk: -1 of 2048 bytes\n"))
                << call.err;
        }
    }
}

TEST_F(DfuseCommands, FastSleepsForNoPollTimeout) {
    sim::dfuse_config config = sim::tolvekstation();
    config.mass_erase_ms = 100;
    config.busy_answers = 2;
    sim::dfuse_device& device = plug(config);
    const bytes image = raw_image(3000);

    const engine_call_output erase = run(dfuse_call("0x08000000:mass-erase:force:fast"));
    EXPECT_EQ(erase.result, 0) << erase.err;
    EXPECT_TRUE(contains(erase.out, "Setting timeout to 35 seconds\n"));
    EXPECT_TRUE(waits().empty());

    const engine_call_output download = run(dfuse_call("0x08000000:fast", {"-D", firmware(image)}));
    EXPECT_EQ(download.result, 0) << download.err;
    EXPECT_TRUE(waits().empty());
    const bytes flash = device.flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
}

// A device that resets after its last block may never answer again: with will-reset a block's
// first busy report ends its polling and the device is not aborted to dfuIDLE afterwards.
TEST_F(DfuseCommands, WillResetEndsABlockAtItsFirstBusyReport) {
    const std::string path = firmware(dfuse_file(FLASH_START, raw_image(1000)));
    struct case_row {
        strings call;
        size_t block_polls;
        bool aborted;
    };
    const case_row cases[] = {
        {{"-a", "0", "-d", TOLVEKSTATION_IDS, "-s", ":will-reset", "-D", path}, 1, false},
        {{"-a", "0", "-d", TOLVEKSTATION_IDS, "-D", path}, 2, true},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.aborted ? "without will-reset" : "with will-reset");
        const sim::dfuse_device& device = plug();

        const engine_call_output call = run(row.call);

        EXPECT_EQ(call.result, 0) << call.err;
        const strings requests = class_requests(device);
        EXPECT_EQ(polls_after_each(requests, "BLOCK"), std::vector<size_t>{row.block_polls});
        EXPECT_EQ(std::count(requests.begin(), requests.end(), "ABORT") > 0, row.aborted);
        EXPECT_EQ(device.data_blocks(), 1u);
    }
}

TEST_F(DfuseCommands, ReadUnprotectNeedsForceAndReturnsAfterOneReport) {
    sim::dfuse_device& device = plug();
    const bytes flash_before = device.flash();

    const engine_call_output refused = run(dfuse_call("0x08000000:unprotect"));
    EXPECT_EQ(refused.result, 64);
    EXPECT_TRUE(ends_with(refused.err, "The read unprotect command will erase the flash "
                                       "memoryand can only be used with force\n\n"))
        << refused.err;
    EXPECT_TRUE(device.dfuse_log().empty());
    EXPECT_TRUE(device.flash() == flash_before);

    const engine_call_output unprotected = run(dfuse_call("0x08000000:unprotect:force"));
    EXPECT_EQ(unprotected.result, 0) << unprotected.err;
    EXPECT_TRUE(ends_with(unprotected.out, "Device disconnects, erases flash and resets now\n"))
        << unprotected.out;
    EXPECT_EQ(from_last(class_requests(device), "READ_UNPROTECT"),
              (strings{"READ_UNPROTECT", "GETSTATUS"}));
    EXPECT_EQ(waits(), std::vector<uint32_t>{40});
    EXPECT_EQ(device.enumerations(), 2u) << "the device reset itself";
    EXPECT_TRUE(device.flash() == bytes(flash_before.size(), 0xff));
}

// Pages are counted from the image's start; each erase names an address inside the device page
// it erases, and the engine says which page that is.
TEST_F(DfuseCommands, ErasePageErasesThePageHoldingTheAddress) {
    const sim::dfuse_device& device = plug();
    const bytes image = raw_image(3000);
    const bytes flash_before = device.flash();

    const engine_call_output call =
        run(verbosely(dfuse_call("0x08000100", {"-D", firmware(image)}), 1));

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.err, "Erasing page size 2048 at address 0x08000100, page starting "
                                   "at 0x08000000\n"
                                   "Erasing page size 2048 at address 0x08000900, page starting "
                                   "at 0x08000800\n"))
        << call.err;
    const std::vector<dfuse_op> expected{
        dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS),
        dfuse_op_at(dfuse_op_kind::erase_page, FLASH_START),
        dfuse_op_at(dfuse_op_kind::erase_page, FLASH_START + PAGE),
        dfuse_op_at(dfuse_op_kind::set_address, FLASH_START + 0x100),
        dfuse_op_at(dfuse_op_kind::write, FLASH_START + 0x100, PAGE),
        dfuse_op_at(dfuse_op_kind::set_address, FLASH_START + 0x100 + PAGE),
        dfuse_op_at(dfuse_op_kind::write, FLASH_START + 0x100 + PAGE, 3000 - PAGE),
        dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS),
        dfuse_op_at(dfuse_op_kind::set_address, FLAG_ADDRESS),
        dfuse_op_at(dfuse_op_kind::write, FLAG_ADDRESS, 4),
    };
    EXPECT_EQ(device.dfuse_log(), expected);
    bytes flash = flash_before;
    std::fill(flash.begin(), flash.begin() + 2 * PAGE, 0xff);
    std::copy(image.begin(), image.end(), flash.begin() + 0x100);
    const bytes written = device.flash();
    EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 2 * PAGE, written.begin()));
    EXPECT_TRUE(std::equal(flash_before.begin() + 2 * PAGE, flash_before.begin() + 4 * PAGE,
                           written.begin() + 2 * PAGE))
        << "the pages after the image are left alone";
}

// A DfuSe file first erases the page of each element's start; the element's own first page is
// then the page erased last and is not erased a second time.
TEST_F(DfuseCommands, ThePageErasedLastIsNotErasedAgain) {
    const sim::dfuse_device& device = plug();
    const bytes element = raw_image(3000);

    const engine_call_output call =
        run({"-a", "0", "-d", TOLVEKSTATION_IDS, "-D", firmware(dfuse_file(0x08000100, element))});

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_EQ(erases(device),
              (std::vector<dfuse_op>{dfuse_op_at(dfuse_op_kind::erase_page, FLASH_START),
                                     dfuse_op_at(dfuse_op_kind::erase_page, FLASH_START + PAGE)}));
    const bytes flash = device.flash();
    EXPECT_TRUE(std::equal(element.begin(), element.end(), flash.begin() + 0x100));
}

// The flag page goes first in a normal update: when the layout does not let it be erased,
// nothing is erased at all, whatever force says.
TEST_F(DfuseCommands, AFlagPageOutsideErasableMemoryEndsTheUpdate) {
    const char* const layouts[] = {
        "@Internal Flash  /0x08000000/248*002Kg,8*002Ke", // writeable, not erasable
        "@Internal Flash  /0x08000000/248*002Kg",         // outside every segment
    };
    for (const char* layout : layouts) {
        for (const char* dfuse_string :
             {"0x08000000:reverse-erase", "0x08000000:reverse-erase:force"}) {
            SCOPED_TRACE(std::string(layout) + " with " + dfuse_string);
            sim::dfuse_config config = sim::tolvekstation();
            config.alternate_names[0] = layout;
            const sim::dfuse_device& device = plug(config);

            const engine_call_output call =
                run(dfuse_call(dfuse_string, {"-D", firmware(raw_image(3000))}));

            EXPECT_EQ(call.result, 64);
            EXPECT_TRUE(ends_with(call.err, "Page at 0x0807c000 can not be erased\n")) << call.err;
            EXPECT_TRUE(device.dfuse_log().empty());
        }
    }
}

TEST_F(DfuseCommands, LeaveSetsTheAddressPointerThenSendsTheLeaveRequest) {
    const std::string error = "Error: DFU state is DFU Error (expected Manifest)\n";
    struct case_row {
        sim::leave_effect effect;
        int32_t result;
        strings requests;
        std::string out_tail;
        std::string err;
    };
    const case_row cases[] = {
        {sim::leave_effect::stay,
         0,
         {"SET_ADDRESS", "GETSTATUS", "GETSTATUS", "GETSTATUS", "LEAVE", "GETSTATUS", "GETSTATUS"},
         "Submitting leave request...\nTransitioning to dfuMANIFEST state\n",
         ""},
        // The device is gone before the last status request.
        {sim::leave_effect::leave_after_status,
         1,
         {"SET_ADDRESS", "GETSTATUS", "GETSTATUS", "GETSTATUS", "LEAVE", "GETSTATUS"},
         "Transitioning to dfuMANIFEST state\n" + error,
         ""},
        {sim::leave_effect::leave_at_once,
         1,
         {"SET_ADDRESS", "GETSTATUS", "GETSTATUS", "GETSTATUS", "LEAVE"},
         "Submitting leave request...\n" + error,
         "Error during download get_status: -4 (LIBUSB_ERROR_NO_DEVICE)\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(static_cast<int>(row.effect));
        sim::dfuse_config config = sim::tolvekstation();
        config.on_leave = row.effect;
        sim::dfuse_device& device = plug(config);

        const engine_call_output call = run(leave_call());

        EXPECT_EQ(call.result, row.result) << call.err;
        EXPECT_TRUE(ends_with(call.out, row.out_tail)) << call.out;
        EXPECT_TRUE(ends_with(call.err, row.err)) << call.err;
        EXPECT_EQ(from_last(class_requests(device), "SET_ADDRESS"), row.requests);
        EXPECT_EQ(device.dfuse_log(),
                  (std::vector<dfuse_op>{dfuse_op_at(dfuse_op_kind::set_address, FLASH_START),
                                         dfuse_op_at(dfuse_op_kind::leave, FLASH_START)}));
    }
}

// With will-reset the leave request's polling stops at the first busy answer; a device that is
// still busy when asked once more has not reached dfuMANIFEST, and its state has no name.
TEST_F(DfuseCommands, ALeaveThatFindsTheDeviceBusyFails) {
    sim::dfuse_config config = sim::tolvekstation();
    config.on_leave = sim::leave_effect::stay_busy;
    sim::dfuse_device& device = plug(config);

    const engine_call_output call = run(dfuse_call("0x08000000:will-reset", {"-L"}));

    EXPECT_EQ(call.result, 1) << call.err;
    EXPECT_TRUE(ends_with(call.out, "Error: DFU state is Unknown State (expected Manifest)\n"))
        << call.out;
    EXPECT_EQ(from_last(class_requests(device), "LEAVE"),
              (strings{"LEAVE", "GETSTATUS", "GETSTATUS"}));
}

// With "leave" the download ends with the leave request, after the flag and the abort; whether
// the device then answers is not the download's result.
TEST_F(DfuseCommands, DownloadWithLeaveLeavesAfterTheFlag) {
    for (const sim::leave_effect effect :
         {sim::leave_effect::stay, sim::leave_effect::leave_after_status}) {
        SCOPED_TRACE(static_cast<int>(effect));
        sim::dfuse_config config = sim::tolvekstation();
        config.on_leave = effect;
        const sim::dfuse_device& device = plug(config);

        const engine_call_output call =
            run(dfuse_call("0x08000000:leave", {"-D", firmware(raw_image(3000))}));

        EXPECT_EQ(call.result, 0) << call.err;
        const std::vector<dfuse_op> log = device.dfuse_log();
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(std::vector<dfuse_op>(log.end() - 4, log.end()),
                  (std::vector<dfuse_op>{dfuse_op_at(dfuse_op_kind::set_address, FLAG_ADDRESS),
                                         dfuse_op_at(dfuse_op_kind::write, FLAG_ADDRESS, 4),
                                         dfuse_op_at(dfuse_op_kind::set_address, FLASH_START),
                                         dfuse_op_at(dfuse_op_kind::leave, FLASH_START)}));
        const strings requests = class_requests(device);
        const strings tail = from_last(requests, "ABORT");
        EXPECT_EQ(std::count(tail.begin(), tail.end(), "LEAVE"), 1) << "the abort comes first";
        EXPECT_EQ(contains(call.out, "Error: DFU state is DFU Error (expected Manifest)\n"),
                  effect == sim::leave_effect::leave_after_status);
    }
}

// A GD32VF103 leaves at once on the leave request and never answers about it: the request goes
// out without a status request before it and its failure is not reported.
TEST_F(DfuseCommands, BlindLeaveDeviceGetsTheLeaveRequestWithoutPolling) {
    const strings call_arguments = call_for("28e9:0189", "0x08000000", {"-L"});
    struct case_row {
        const char* what;
        bool leave_stalls;
        int32_t result;
        std::string out_tail;
    };
    const case_row cases[] = {
        {"device stays in dfuMANIFEST", false, 0, "Submitting leave request...\n"},
        {"leave request stalls", true, 1,
         "Error: DFU state is Download Idle (expected Manifest)\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = sim::tolvekstation();
        config.vendor_id = 0x28e9;
        config.dfu_product_id = config.runtime_product_id = 0x0189;
        config.serial_number = "3CBJ";
        config.alternate_names = {"@Internal Flash  /0x08000000/128*001Kg"};
        config.on_leave = sim::leave_effect::stay;
        sim::dfuse_device& device = plug(config);
        if (row.leave_stalls)
            device.inject({{0x21, 1, 2}, fault_effect::stall, 0, 1, 0});

        const engine_call_output call = run(call_arguments);

        EXPECT_EQ(call.result, row.result) << call.err;
        EXPECT_TRUE(ends_with(call.out, row.out_tail)) << call.out;
        EXPECT_EQ(call.err, "") << "no message about the leave request";
        EXPECT_EQ(from_last(class_requests(device), "SET_ADDRESS"),
                  (strings{"SET_ADDRESS", "GETSTATUS", "GETSTATUS", "LEAVE", "GETSTATUS"}));
    }
}

// Nothing of a failed call's modifiers or erased page carries over into the next call: it
// sleeps, erases its first page although the failed call erased that page last, and aborts.
TEST_F(DfuseCommands, ACallAfterAFailureStartsAfresh) {
    const strings failing =
        dfuse_call("0x08000000:fast:will-reset", {"-D", firmware(raw_image(2048))});
    plug_with_status_fault(sim::tolvekstation(), failing, "BLOCK", 1, fault_effect::stall, 1);
    ASSERT_EQ(run(failing).result, 74);

    const sim::dfuse_device& device = plug();
    const bytes image = raw_image(2048);
    const engine_call_output next = run(dfuse_call("0x08000000", {"-D", firmware(image)}));

    EXPECT_EQ(next.result, 0) << next.err;
    EXPECT_EQ(waits(), (std::vector<uint32_t>{20, 20, 5, 20, 5}));
    EXPECT_EQ(erases(device),
              (std::vector<dfuse_op>{dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS),
                                     dfuse_op_at(dfuse_op_kind::erase_page, FLASH_START),
                                     dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS)}));
    const strings requests = class_requests(device);
    EXPECT_EQ(requests.back(), "GETSTATUS");
    EXPECT_EQ(requests[requests.size() - 2], "ABORT");
    const bytes flash = device.flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
}

} // namespace
