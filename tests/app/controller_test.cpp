// SPDX-License-Identifier: MIT
// The controller's device poll, restart and erase against simulated TolvekStation PRO boot
// loaders, through the real engine and the real libusb.
#include "controller_fixture.h"
#include "sim/unprivileged_thread.h"
#include "support/engine_call.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

const std::string FOUND_LINE = "Found DFU: [0483:df11]";

using ControllerPoll = controller_fixture;

// The dots alternate on every empty poll for the life of the process, also across a period in
// which the device was there; each change of the text is one notification.
TEST_F(ControllerPoll, StatusFollowsTheDeviceWithOneNotificationPerChange) {
    struct step {
        bus_change change;
        QString status;
        int notifications;
    };
    const step steps[] = {
        {bus_change::none, SEARCHING_3, 1},   {bus_change::none, SEARCHING_2, 1},
        {bus_change::none, SEARCHING_3, 1},   {bus_change::plug, DETECTED, 1},
        {bus_change::none, DETECTED, 0},      {bus_change::unplug, SEARCHING_2, 1},
        {bus_change::none, SEARCHING_3, 1},   {bus_change::plug, DETECTED, 1},
        {bus_change::unplug, SEARCHING_2, 1},
    };
    EXPECT_EQ(updater.deviceStatus(), NOT_DETECTED);
    int poll = 0;
    for (const step& s : steps) {
        SCOPED_TRACE("poll " + std::to_string(++poll));
        change(s.change);
        statuses.clear();

        updater.checkForDevice();

        EXPECT_EQ(updater.deviceStatus(), s.status);
        EXPECT_EQ(statuses.size(), s.notifications);
        EXPECT_EQ(updater.info()->deviceHint(), QString());
    }
}

// The poll passes "-q" exactly when the previous one found the device: only a poll without it
// prints the listing's Found lines.
TEST_F(ControllerPoll, PassesQuietOnlyAfterAPollThatFoundTheDevice) {
    struct step {
        bus_change change;
        bool listed;
    };
    const step steps[] = {
        {bus_change::plug, true},    {bus_change::none, false}, {bus_change::none, false},
        {bus_change::unplug, false}, {bus_change::none, false}, {bus_change::plug, true},
        {bus_change::none, false},
    };
    int poll = 0;
    for (const step& s : steps) {
        SCOPED_TRACE("poll " + std::to_string(++poll));
        change(s.change);

        const std::string output = pollOutput();

        EXPECT_EQ(contains(output, FOUND_LINE), s.listed) << output;
    }
}

// While it lives, the process cannot get another file descriptor: the limit becomes the lowest
// free number, so every lower one is taken. A process that has run out of them cannot start
// libusb.
class no_free_file_descriptors {
  public:
    no_free_file_descriptors() {
        if (getrlimit(RLIMIT_NOFILE, &saved_) != 0)
            throw std::system_error(errno, std::generic_category(), "getrlimit");
        const int lowest_free = dup(STDIN_FILENO);
        if (lowest_free < 0)
            throw std::system_error(errno, std::generic_category(), "dup");
        close(lowest_free);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
        if (setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            throw std::system_error(errno, std::generic_category(), "setrlimit");
    }
    ~no_free_file_descriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
    no_free_file_descriptors(const no_free_file_descriptors&) = delete;
    no_free_file_descriptors& operator=(const no_free_file_descriptors&) = delete;

  private:
    rlimit saved_{};
};

// A poll whose engine call fails says nothing about the device: the window says the USB devices
// cannot be reached, shows the engine's error, and the controller forgets the device it had
// found, so the next poll lists again.
TEST_F(ControllerPoll, AFailedEngineCallCannotReachTheDevices) {
    plug();
    updater.checkForDevice();
    ASSERT_EQ(updater.deviceStatus(), DETECTED);

    {
        const no_free_file_descriptors exhausted;
        updater.checkForDevice();
    }

    EXPECT_EQ(updater.deviceStatus(), QStringLiteral("DFU Device: Cannot reach USB devices"));
    EXPECT_TRUE(updater.info()->deviceHint().startsWith(
        QStringLiteral("unable to initialize libusb: LIBUSB_ERROR_")))
        << updater.info()->deviceHint().toStdString();
    const std::string output = pollOutput();
    EXPECT_TRUE(contains(output, FOUND_LINE)) << "polled without -q: " << output;
    EXPECT_EQ(updater.deviceStatus(), DETECTED);
    EXPECT_EQ(updater.info()->deviceHint(), QString());
}

// Without a udev rule an ordinary user's libusb_open fails with LIBUSB_ERROR_ACCESS: the window
// says so and names the rule, and the device does not count as found.
TEST_F(ControllerPoll, ADeviceThatCannotBeOpenedNamesTheUdevRule) {
    bus.deny_access(plug());

    {
        const sim::unprivileged_thread unprivileged;
        updater.checkForDevice();
    }

    EXPECT_EQ(updater.deviceStatus(),
              QStringLiteral("DFU Device: Connected, but cannot be opened"));
    EXPECT_TRUE(updater.info()->deviceHint().contains(QStringLiteral("70-tolvekstation-dfu.rules")))
        << updater.info()->deviceHint().toStdString();
    plug();
    const std::string output = pollOutput();
    EXPECT_TRUE(contains(output, FOUND_LINE)) << "polled without -q: " << output;
    EXPECT_EQ(updater.deviceStatus(), DETECTED);
    EXPECT_EQ(updater.info()->deviceHint(), QString());
}

using ControllerCommand = controller_fixture;

TEST_F(ControllerCommand, RestartReportsTheEngineResultAndLeavesPollingAsItWas) {
    struct case_row {
        const char* what;
        bool device_present;
        sim::leave_effect on_leave;
        bool polling;
        QString status;
    };
    const case_row cases[] = {
        {"device answers the leave request", true, sim::leave_effect::stay, true,
         QStringLiteral("Device restart successful!")},
        {"device answers with an error state", true, sim::leave_effect::leave_after_status, false,
         QStringLiteral("Device restart failed with error code: 1")},
        {"no device", false, sim::leave_effect::stay, true,
         QStringLiteral("Device restart failed with error code: 74")},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = fast_tolvekstation();
        config.on_leave = row.on_leave;
        sim::dfuse_device* device = arrange(row.device_present, row.polling, config);

        updater.restartDevice();

        EXPECT_EQ(updater.deviceStatus(), row.status);
        EXPECT_EQ(pollTimer()->isActive(), row.polling);
        if (device) {
            const std::vector<sim::dfuse_op> log = device->dfuse_log();
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back().kind, sim::dfuse_op_kind::leave);
        }
    }
}

TEST_F(ControllerCommand, EraseSaysSoFirstAndAlwaysResumesPolling) {
    struct case_row {
        const char* what;
        bool device_present;
        bool polling;
        QString status;
    };
    const case_row cases[] = {
        {"polling stopped", true, false,
         QStringLiteral("Memory erase successful! You can now program the device.")},
        {"polling running", true, true,
         QStringLiteral("Memory erase successful! You can now program the device.")},
        {"no device", false, false, QStringLiteral("Memory erase failed with error code: 74")},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_device* device = arrange(row.device_present, row.polling);
        statuses.clear();

        updater.eraseAllMemory();

        EXPECT_EQ(statuses, QStringList({QStringLiteral("Erasing all memory..."), row.status}));
        EXPECT_TRUE(pollTimer()->isActive());
        EXPECT_EQ(pollTimer()->interval(), 1000);
        if (device) {
            const bytes flash = device->flash();
            EXPECT_TRUE(
                std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xff; }));
        }
    }
}

} // namespace
