// SPDX-License-Identifier: MIT
// The whole updater as a user meets it: started as the program starts, it finds a simulated
// TolvekStation PRO through its own once-a-second poll and updates it with an image chosen in
// the file dialog and started with the button. Each state the user sees is saved as a picture.
#include "app/window_fixture.h"
#include "sim/unprivileged_thread.h"

namespace {

// Slow enough that the bar can be seen on its way, for a few seconds in all.
sim::dfuse_config watched_tolvekstation() {
    sim::dfuse_config config = sim::tolvekstation();
    config.erase_page_ms = 2;
    config.program_ms = 2;
    return config;
}

class UpdateEndToEnd : public window_fixture {
  protected:
    void waitForDetection() {
        EXPECT_TRUE(waitForText("deviceStatus", QStringLiteral("DFU Device: Detected")));
    }

    bool deviceStatusStartsWith(const char* start) const {
        return text("deviceStatus").startsWith(QLatin1String(start));
    }
};

TEST_F(UpdateEndToEnd, FindsTheDeviceAndWritesTheChosenImageWithTheSuccessFlag) {
    EXPECT_TRUE(waitForText("deviceStatus", QStringLiteral("DFU Device: Not Detected...")));
    screenshot(QStringLiteral("1-no-device"));

    sim::dfuse_device& device = plug(watched_tolvekstation());
    waitForDetection();
    screenshot(QStringLiteral("2-device-detected"));

    const bytes image = firmware_image(IMAGE_SIZE);
    chooseFile(stored(image, "firmware.bin"));
    EXPECT_EQ(text("fileInfo"), QStringLiteral("firmware.bin (492000 bytes)"));
    screenshot(QStringLiteral("3-file-chosen"));

    click("updateButton");
    EXPECT_TRUE(waitFor([this] { return progressBarValue() >= 0.2 && progressBarValue() <= 0.8; },
                        UPDATE_TIMEOUT_MS));
    screenshot(QStringLiteral("4-updating"));

    EXPECT_TRUE(waitForUpdateEnd());
    EXPECT_EQ(text("deviceStatus"), QString::fromLatin1(UPDATE_COMPLETE));
    EXPECT_EQ(text("updateButton"), QStringLiteral("Reset"));
    screenshot(QStringLiteral("5-update-complete"));
    EXPECT_TRUE(holds_update(device, image));
}

TEST_F(UpdateEndToEnd, ADeviceThatLeavesHalfWayIsUpdatedWhenItComesBack) {
    sim::dfuse_config leaving = fast_tolvekstation();
    leaving.leave_after_data_block = 120;
    sim::dfuse_device& first = plug(leaving);
    waitForDetection();
    const bytes image = firmware_image(IMAGE_SIZE);
    chooseFile(stored(image, "firmware.bin"));
    click("updateButton");

    EXPECT_TRUE(waitForUpdateEnd());
    EXPECT_EQ(text("updateButton"), QStringLiteral("Try Again"));
    EXPECT_EQ(text("failureLabel"),
              QStringLiteral("Firmware programming failed with error code: 74"));
    EXPECT_EQ(text("failureHeadline"),
              QStringLiteral("The device left the USB bus during the update."));
    EXPECT_TRUE(waitFor([this] { return deviceStatusStartsWith("DFU Device: Not Detected."); },
                        POLL_TIMEOUT_MS));
    screenshot(QStringLiteral("6-update-failed"));
    EXPECT_FALSE(holds_flag(first));

    sim::dfuse_device& second = plug(fast_tolvekstation());
    waitForDetection();
    click("updateButton"); // Try Again
    EXPECT_TRUE(waitForUpdateEnd());
    EXPECT_EQ(text("deviceStatus"), QString::fromLatin1(UPDATE_COMPLETE));
    EXPECT_TRUE(holds_update(second, image));
}

// A desktop without the udev rule: the device is listed, but this user may not open it. The poll
// runs on this thread, so the thread drops root's power over file modes for the whole test.
TEST_F(UpdateEndToEnd, ADeviceThisUserMayNotOpenNamesTheUdevRule) {
    const sim::dfuse_device& device = plug(fast_tolvekstation());
    bus.deny_access(device);
    const sim::unprivileged_thread unprivileged;

    EXPECT_TRUE(
        waitForText("deviceStatus", QStringLiteral("DFU Device: Connected, but cannot be opened")));
    EXPECT_TRUE(visible("deviceHint"));
    EXPECT_TRUE(text("deviceHint").contains(QLatin1String("70-tolvekstation-dfu.rules")))
        << text("deviceHint").toStdString();
    scrollTo("deviceHint");
    screenshot(QStringLiteral("7-no-permission"));
}

} // namespace
