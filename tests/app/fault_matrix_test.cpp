// SPDX-License-Identifier: MIT
// The update through the updater's own window and controller against a simulated TolvekStation
// PRO that fails in one phase of the update in one way: one table of phases by faults. Each case
// checks how the update ends, what it leaves behind, that the success flag never marks a partial
// image, what the window shows and that the next update in the same process succeeds.
#include "app/window_fixture.h"
#include "process_resources.h"
#include "support/fake_clock.h"
#include "support/firmware_bytes.h"

#include <libusb.h>

#include <QSignalSpy>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Five whole pages and a part page, so that the first, a middle and the last page differ.
constexpr uint32_t IMAGE_BYTES = 5 * PAGE + 1000;
constexpr uint32_t LAST_PAGE_BYTES = IMAGE_BYTES % PAGE;
// The engine retries a stalled status request this often before it gives up.
constexpr uint32_t ENGINE_STALL_RETRIES = 3;
// Long enough for umockdev's worker to see a handle closed or a thread gone.
constexpr int RELEASE_TIMEOUT_MS = 5000;

// The phases of the update in the reverse-erase mode that the window uses unless "Erase all
// memory" is on, each named by the request the device sees first in it. The engine has no step of
// its own for some of them:
enum class phase {
    flag_page_erase,   // ERASE_PAGE of the success flag's page, before anything else
    page_erases,       // ERASE_PAGE of the image's first erased page: the last one, as it goes
                       // backwards from there
    first_page_write,  // the data block at the start of the flash
    middle_page_write, // the data block of the third page
    last_page_write,   // the data block of the part page at the end of the image
    flag_erase,        // ERASE_PAGE of the flag's page once more: the flag's own write starts with
                       // it, though the page was erased at the start
    flag_write,        // the data block of the four flag bytes
    final_abort,       // DFU_ABORT, which brings the device back to dfuIDLE after the flag
};

// Every fault but the error status hits the first status request after the phase's own request,
// which has reached the device and been carried out.
enum class fault_kind {
    stall_beyond_budget, // the status request stalls once more than the engine retries it
    short_status_reply,  // the status reply comes back with 3 of its 6 bytes
    error_status,        // the device reports the phase's operation failed (see fail_operation)
    device_gone,         // the device leaves the bus as the status request arrives
    request_timeout,     // the status request is never answered: the engine's timeout runs out,
                         // in real time (five seconds), so these eight are the slow cases
};

const char* to_string(phase p) {
    switch (p) {
    case phase::flag_page_erase:
        return "flag_page_erase";
    case phase::page_erases:
        return "page_erases";
    case phase::first_page_write:
        return "first_page_write";
    case phase::middle_page_write:
        return "middle_page_write";
    case phase::last_page_write:
        return "last_page_write";
    case phase::flag_erase:
        return "flag_erase";
    case phase::flag_write:
        return "flag_write";
    default:
        return "final_abort";
    }
}

const char* to_string(fault_kind f) {
    switch (f) {
    case fault_kind::stall_beyond_budget:
        return "stall_beyond_budget";
    case fault_kind::short_status_reply:
        return "short_status_reply";
    case fault_kind::error_status:
        return "error_status";
    case fault_kind::device_gone:
        return "device_gone";
    default:
        return "request_timeout";
    }
}

bool is_erase(phase p) {
    return p == phase::flag_page_erase || p == phase::page_erases || p == phase::flag_erase;
}

// How the update ends. Every fault here ends it in failure; where the device still received the
// whole image and the flag, flagStored says so.
struct outcome {
    int result;
    std::string engineError; // the lines of the engine's error text, as the window shows them
    bool flagStored;
};

struct fault_case {
    phase where;
    fault_kind what;
    outcome expected;
};

std::string case_name(const fault_case& c) {
    return std::string(to_string(c.where)) + "_" + to_string(c.what);
}

void PrintTo(const fault_case& c, std::ostream* out) {
    *out << case_name(c);
}

std::string libusb_failure(int error) {
    return std::to_string(error) + " (" + libusb_error_name(error) + ")";
}

// The engine's texts for each way a phase fails.
std::string command_status_failed(int error) {
    return "Error during special command \"ERASE_PAGE\" get_status: " + libusb_failure(error);
}

std::string chunk_failed(int written, uint32_t length) {
    return "Failed to write whole chunk: " + std::to_string(written) + " of " +
           std::to_string(length) + " bytes";
}

std::string block_status_failed(int error, uint32_t length) {
    return "Error during download get_status: " + libusb_failure(error) + "\n" +
           chunk_failed(error, length);
}

// A status reply cut short leaves the report the engine preset: dfuERROR, errUNKNOWN.
const std::string NO_REPORT =
    "DFU state(10) = dfuERROR, status(14) = Something went wrong, but the "
    "device does not know what it was";
const std::string WRITE_FAILED =
    "DFU state(10) = dfuERROR, status(3) = Device is unable to write memory";
const std::string ABORT_STATUS_FAILED = "Error during abort get_status";
const std::string NOT_IDLE_AFTER_ABORT = "Failed to enter idle state on abort";

constexpr int PIPE = LIBUSB_ERROR_PIPE;
constexpr int GONE = LIBUSB_ERROR_NO_DEVICE;
constexpr int TIMEOUT = LIBUSB_ERROR_TIMEOUT;
constexpr bool NO_FLAG = false;
constexpr bool FLAG = true;

std::vector<fault_case> erase_rows(phase p) {
    return {
        {p, fault_kind::stall_beyond_budget, {74, command_status_failed(PIPE), NO_FLAG}},
        {p,
         fault_kind::short_status_reply,
         {76, NO_REPORT + "\nWrong state after command \"ERASE_PAGE\" download", NO_FLAG}},
        {p, fault_kind::error_status, {74, "ERASE_PAGE not correctly executed", NO_FLAG}},
        {p, fault_kind::device_gone, {74, command_status_failed(GONE), NO_FLAG}},
        {p, fault_kind::request_timeout, {74, command_status_failed(TIMEOUT), NO_FLAG}},
    };
}

// A fault after a block's request still lets the block be programmed: after the flag's block the
// device holds the whole image and the flag, though the update failed.
std::vector<fault_case> write_rows(phase p, uint32_t length, bool stored) {
    return {
        {p, fault_kind::stall_beyond_budget, {74, block_status_failed(PIPE, length), stored}},
        {p,
         fault_kind::short_status_reply,
         {74, NO_REPORT + "\n" + chunk_failed(-1, length), stored}},
        {p,
         fault_kind::error_status,
         {74, WRITE_FAILED + "\n" + chunk_failed(-1, length), NO_FLAG}},
        {p, fault_kind::device_gone, {74, block_status_failed(GONE, length), stored}},
        {p, fault_kind::request_timeout, {74, block_status_failed(TIMEOUT, length), stored}},
    };
}

// The abort comes after the flag: the device holds the whole update, yet the engine ends the call
// with 1 as it does whenever the device does not return to dfuIDLE, and the window shows a
// failure. Its status request is not retried after a stall.
std::vector<fault_case> abort_rows() {
    const phase p = phase::final_abort;
    return {
        {p, fault_kind::stall_beyond_budget, {1, ABORT_STATUS_FAILED, FLAG}},
        {p, fault_kind::short_status_reply, {1, NOT_IDLE_AFTER_ABORT, FLAG}},
        {p, fault_kind::error_status, {1, NOT_IDLE_AFTER_ABORT, FLAG}},
        {p, fault_kind::device_gone, {1, ABORT_STATUS_FAILED, FLAG}},
        {p, fault_kind::request_timeout, {1, ABORT_STATUS_FAILED, FLAG}},
    };
}

std::vector<fault_case> matrix() {
    std::vector<fault_case> rows;
    for (const std::vector<fault_case>& group : {
             erase_rows(phase::flag_page_erase),
             erase_rows(phase::page_erases),
             write_rows(phase::first_page_write, PAGE, NO_FLAG),
             write_rows(phase::middle_page_write, PAGE, NO_FLAG),
             write_rows(phase::last_page_write, LAST_PAGE_BYTES, NO_FLAG),
             erase_rows(phase::flag_erase),
             write_rows(phase::flag_write, 4, FLAG),
             abort_rows(),
         })
        rows.insert(rows.end(), group.begin(), group.end());
    return rows;
}

// Where a phase begins in the device's life.
struct phase_start {
    uint32_t statusRequestsBefore = 0; // answered before the phase's first status request
    uint32_t ordinal = 0;              // 1-based among the erases, the data blocks or the aborts
};

// Tells the phases apart in the control requests of a normal update by the DfuSe commands and
// the addresses the data blocks land on.
class phase_reader {
  public:
    std::map<phase, phase_start> read(const std::vector<sim::log_entry>& requests) {
        for (const sim::log_entry& e : requests) {
            if (sim::matches(sim::dfu_getstatus, e.setup))
                ++statuses_;
            else if (sim::matches(sim::dfu_abort, e.setup))
                found(phase::final_abort, ++aborts_);
            else if (sim::matches(sim::dfu_dnload, e.setup) && e.setup.value == 0 &&
                     e.data.size() == 5)
                command(e.data[0], le32_at(e.data, 1));
            else if (sim::matches(sim::dfu_dnload, e.setup) && e.setup.value >= 2)
                block(pointer_ + (e.setup.value - 2u) * PAGE);
        }
        return phases_;
    }

  private:
    void command(uint8_t code, uint32_t address) {
        if (code == 0x21) {
            pointer_ = address;
        } else if (code == 0x41) {
            ++erases_;
            if (address != FLAG_ADDRESS)
                found(phase::page_erases, erases_);
            else
                found(++flagErases_ == 1 ? phase::flag_page_erase : phase::flag_erase, erases_);
        }
    }

    void block(uint32_t address) {
        ++blocks_;
        if (address == FLASH_START)
            found(phase::first_page_write, blocks_);
        else if (address == FLASH_START + 2 * PAGE)
            found(phase::middle_page_write, blocks_);
        else if (address == FLASH_START + IMAGE_BYTES / PAGE * PAGE)
            found(phase::last_page_write, blocks_);
        else if (address == FLAG_ADDRESS)
            found(phase::flag_write, blocks_);
    }

    // Only the first request of a phase begins it.
    void found(phase p, uint32_t ordinal) { phases_.emplace(p, phase_start{statuses_, ordinal}); }

    std::map<phase, phase_start> phases_;
    uint32_t statuses_ = 0;
    uint32_t erases_ = 0;
    uint32_t blocks_ = 0;
    uint32_t aborts_ = 0;
    uint32_t flagErases_ = 0;
    uint32_t pointer_ = 0;
};

// The device's error status for the phase: errERASE for the erases and errWRITE for the data
// blocks. The abort neither erases nor writes, and a device that cannot settle back into dfuIDLE
// has no cause of its own to name: it reports dfuERROR with errUNKNOWN.
void fail_operation(sim::dfuse_config& config, phase p, uint32_t ordinal) {
    if (p == phase::final_abort) {
        config.failing_abort = ordinal;
    } else if (is_erase(p)) {
        config.failing_erase_page = ordinal;
    } else {
        config.failing_data_block = ordinal;
        config.failing_data_status = sim::dfu_status::err_write;
    }
}

sim::fault status_fault(fault_kind what, uint32_t after) {
    switch (what) {
    case fault_kind::stall_beyond_budget:
        return {sim::dfu_getstatus, sim::fault_effect::stall, after, ENGINE_STALL_RETRIES + 1, 0};
    case fault_kind::short_status_reply:
        return {sim::dfu_getstatus, sim::fault_effect::short_reply, after, 1, 3};
    case fault_kind::device_gone:
        return {sim::dfu_getstatus, sim::fault_effect::disappear, after, 1, 0};
    default:
        return {sim::dfu_getstatus, sim::fault_effect::no_answer, after, 1, 0};
    }
}

// What the process holds besides the bench's own devices.
struct held_resources {
    std::map<int, std::string> descriptors = open_descriptors();
    std::set<int> threads = thread_ids();
};

class FaultMatrix : public window_fixture, public ::testing::WithParamInterface<fault_case> {
  protected:
    // Sleeps cost no time: the flag's reports alone would wait six seconds.
    fake_clock clock;
    const bytes image = firmware_image(IMAGE_BYTES);

    // A normal update on a device of its own, through the window: the device's requests show
    // where the phase begins.
    phase_start findPhase(phase wanted) {
        const sim::dfuse_device& reference = plug(fast_tolvekstation());
        chooseFile(stored(image, "firmware.bin"));
        runUpdate();
        expectState(COMPLETE);
        EXPECT_TRUE(holds_update(reference, image));
        click("updateButton"); // Reset
        const std::map<phase, phase_start> phases =
            phase_reader().read(reference.control_requests());
        const auto found = phases.find(wanted);
        EXPECT_NE(found, phases.end()) << "a normal update has no phase " << to_string(wanted);
        return found == phases.end() ? phase_start{} : found->second;
    }

    sim::dfuse_device& plugFaulty(const fault_case& c, const phase_start& at) {
        sim::dfuse_config config = fast_tolvekstation();
        if (c.what == fault_kind::error_status)
            fail_operation(config, c.where, at.ordinal);
        sim::dfuse_device& device = plug(config);
        if (c.what != fault_kind::error_status)
            device.inject(status_fault(c.what, at.statusRequestsBefore));
        return device;
    }

    // No handle on the device, no descriptor and no thread that the update started.
    void expectReleased(const sim::dfuse_device& device, const held_resources& before) {
        EXPECT_FALSE(updater.busy());
        EXPECT_TRUE(waitFor([&] { return bus.open_handles(device) == 0; }, RELEASE_TIMEOUT_MS))
            << bus.open_handles(device) << " handles still open on the device";
        held_resources after;
        waitFor(
            [&] {
                after = held_resources();
                return opened_since(before.descriptors, after.descriptors).empty() &&
                       started_since(before.threads, after.threads).empty();
            },
            RELEASE_TIMEOUT_MS);
        EXPECT_EQ(opened_since(before.descriptors, after.descriptors), "")
            << "descriptors opened by the update and still open";
        EXPECT_EQ(started_since(before.threads, after.threads), "")
            << "threads started by the update and still running";
    }
};

INSTANTIATE_TEST_SUITE_P(fault_matrix, FaultMatrix, ::testing::ValuesIn(matrix()),
                         [](const auto& info) { return case_name(info.param); });

TEST_P(FaultMatrix, FailsCleanlyAndTheNextUpdateSucceeds) {
    const fault_case& c = GetParam();
    const phase_start at = findPhase(c.where);
    sim::dfuse_device* device = &plugFaulty(c, at);
    chooseFile(stored(image, "firmware.bin"));
    const held_resources before;
    QSignalSpy finished(updater.info(), &UpdaterInfo::updateFinished);

    runUpdate();

    ASSERT_EQ(finished.size(), 1) << "the update did not end, or ended twice";
    const QList<QVariant> report = finished.takeFirst();
    const QString message =
        QStringLiteral("Firmware programming failed with error code: %1").arg(c.expected.result);
    EXPECT_EQ(report.at(0).toInt(), c.expected.result);
    EXPECT_EQ(report.at(1).toString(), message);
    EXPECT_EQ(report.at(2).toString(), QString::fromStdString(c.expected.engineError));
    expectReleased(*device, before);
    EXPECT_EQ(holds_flag(*device), c.expected.flagStored);
    EXPECT_TRUE(!holds_flag(*device) || holds_update(*device, image))
        << "the success flag marks an image that was not written whole";
    expectState(FAILED);
    EXPECT_EQ(text("failureLabel"), message);
    EXPECT_EQ(text("failureDetails"), QString::fromStdString(c.expected.engineError));
    EXPECT_FALSE(text("failureHeadline").isEmpty());
    screenshot(QStringLiteral("fault-%1").arg(QString::fromStdString(case_name(c))));

    // The fault has passed; a device that left the bus comes back as a new one. The window's
    // poll finds it, as the user sees.
    if (device->present())
        device->clear_faults();
    else
        device = &plug(fast_tolvekstation());
    EXPECT_TRUE(waitForText("deviceStatus", QStringLiteral("DFU Device: Detected")));
    runUpdate(); // Try Again
    expectState(COMPLETE);
    EXPECT_TRUE(holds_update(*device, image));
}

} // namespace
