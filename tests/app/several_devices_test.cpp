// SPDX-License-Identifier: MIT
// Three TolvekStations at once through the window: the picker offers all of them, each gets a row
// with its own bar, step line and result, one that fails leaves the others verified, and Try Again
// updates the failed one only.
#include "window_fixture.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Drives the update window against three simulated devices and compares what the window shows with
// what each device's memory holds. A test plugs the devices, chooses a stored image, may tick the
// box for all devices, and then runs the update. The fixture keeps the devices in the order they
// were plugged, which is also the order of the window's rows, so one index serves for both. The
// tests cover success on all three, one failure followed by a retry, and an update with the box
// left unticked.
constexpr uint32_t SEVERAL_IMAGE = 20 * PAGE + 300;

class SeveralDevices : public window_fixture {
  protected:
    // Addresses of the devices plugged into the bus. Index 0 is serial number TS0001 and row 0 in
    // the window.
    std::vector<sim::dfuse_device*> devices;

    // Only the third device takes the caller's configuration, so a test can make that one fail
    // while the first two stay ordinary. The updater looks for devices once, after all three are
    // plugged, and so finds them together.
    void plugThree(const sim::dfuse_config& third) {
        for (int i = 1; i <= 3; ++i) {
            sim::dfuse_config config = i == 3 ? third : fast_tolvekstation();
            config.serial_number = "TS000" + std::to_string(i);
            // The first device gets serial number TS0001 and port "1-5", the third TS0003 and
            // "1-7". Each needs its own port and serial number to be told apart.
            devices.push_back(&bus.plug<sim::dfuse_device>("1-" + std::to_string(i + 4), config));
        }
        updater.checkForDevice();
    }

    // The box beside the picker, as a person ticks it.
    void pickAllDevices() {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(visible("allDevicesBox"));
        EXPECT_EQ(text("allDevicesBox"), QStringLiteral("Update all 3 devices at once"));
        click("allDevicesBox");
        EXPECT_TRUE(updater.info()->allDevicesChosen());
        EXPECT_FALSE(item("devicePicker")->isEnabled());
    }

    // Builds the object name from the part and a row counted from zero: "Result" and 2 give
    // "deviceRowResult2". The temporary byte array lives until the full expression ends, so the
    // pointer stays valid during the call.
    QString rowText(const char* part, int row) const {
        return text(QStringLiteral("deviceRow%1%2")
                        .arg(QLatin1String(part))
                        .arg(row)
                        .toLatin1()
                        .constData());
    }

    bool rowVisible(const char* part, int row) const {
        return visible(QStringLiteral("deviceRow%1%2")
                           .arg(QLatin1String(part))
                           .arg(row)
                           .toLatin1()
                           .constData());
    }
};

TEST_F(SeveralDevices, AllAtOnceEachInItsRowVerified) {
    plugThree(fast_tolvekstation());
    EXPECT_EQ(text("deviceStatus"),
              QStringLiteral("DFU Device: 3 TolvekStation PRO devices detected"));
    const bytes image = firmware_image(SEVERAL_IMAGE);
    chooseFile(stored(image, "firmware.bin"));
    pickAllDevices();
    // Ticking the box alone does not bring up the rows; they appear once the update runs.
    EXPECT_FALSE(visible("deviceRows"));
    click("updateButton");
    // The checks that follow describe a running update, so the test waits for that state before
    // looking and for the end only afterwards.
    ASSERT_TRUE(
        waitFor([this] { return updater.windowState() == DFUUpdater::Updating; }, POLL_TIMEOUT_MS));
    EXPECT_TRUE(visible("deviceRows"));
    EXPECT_FALSE(visible("progressBar"));
    EXPECT_TRUE(visible("deviceRowBar2"));
    screenshot(QStringLiteral("several-devices-updating"));
    ASSERT_TRUE(waitForUpdateEnd());

    expectState(COMPLETE);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // Rows count from 0 and serial numbers from 1, so row 0 shows TS0001.
        EXPECT_EQ(rowText("Label", row), QStringLiteral("Serial number TS000%1").arg(row + 1));
        EXPECT_EQ(rowText("Result", row), QStringLiteral("Verified"));
        EXPECT_FALSE(rowVisible("Details", row));
        EXPECT_TRUE(holds_update(*devices[static_cast<size_t>(row)], image));
    }
    EXPECT_EQ(text("readBackLabel"),
              QStringLiteral("Verified: every device holds the image and the success flag."));
    screenshot(QStringLiteral("several-devices-verified"));

    // Reset: back to one bar, the rows gone.
    click("updateButton");
    // Reset also leaves the window without a chosen file, so another update would start with
    // choosing one.
    expectState(NO_FILE);
    EXPECT_FALSE(visible("deviceRows"));
}

TEST_F(SeveralDevices, OneFailsAloneAndTryAgainUpdatesItOnly) {
    sim::dfuse_config failing = fast_tolvekstation();
    failing.failing_data_block = 7; // once: the next pass writes past it
    plugThree(failing);
    const bytes image = firmware_image(SEVERAL_IMAGE);
    chooseFile(stored(image, "firmware.bin"));
    pickAllDevices();
    runUpdate();

    expectState(FAILED);
    EXPECT_EQ(rowText("Result", 0), QStringLiteral("Verified"));
    EXPECT_EQ(rowText("Result", 1), QStringLiteral("Verified"));
    EXPECT_EQ(rowText("Result", 2),
              QStringLiteral("The device refused to write a page of its flash."));
    EXPECT_TRUE(rowVisible("Details", 2));
    EXPECT_FALSE(rowVisible("Details", 0));
    EXPECT_EQ(text("failureLabel"),
              QStringLiteral("Firmware programming failed on 1 of 3 devices"));
    EXPECT_EQ(text("failureHeadline"), QStringLiteral("The others are verified."));
    EXPECT_TRUE(holds_update(*devices[0], image));
    EXPECT_FALSE(holds_update(*devices[2], image));
    screenshot(QStringLiteral("several-devices-one-failed"));
    click("deviceRowDetails2");
    // Looked up as a plain QObject, so its visibility is read as a property and it is closed by
    // invoking its method by name.
    QObject* const details = win->findChild<QObject*>(QStringLiteral("deviceRowDetailsPopup"));
    ASSERT_TRUE(details);
    EXPECT_TRUE(
        waitFor([details] { return details->property("visible").toBool(); }, POLL_TIMEOUT_MS));
    EXPECT_TRUE(text("deviceRowDetailsText").startsWith(QStringLiteral("Serial number TS0003")));
    screenshot(QStringLiteral("several-devices-details"));

    // The poll before Try Again lists every device, but only an update runs DfuSe commands.
    const size_t firstCommands = devices[0]->dfuse_log().size();
    // Both log sizes are taken after the first update and before Try Again, as the baseline for
    // the comparison at the end.
    const size_t secondCommands = devices[1]->dfuse_log().size();
    QMetaObject::invokeMethod(details, "close");
    updater.checkForDevice();
    runUpdate(); // Try Again

    expectState(COMPLETE);
    EXPECT_EQ(rowText("Result", 2), QStringLiteral("Verified"));
    EXPECT_TRUE(holds_update(*devices[2], image));
    // Equal sizes show that the retry sent no DfuSe command to the two devices already verified.
    // Their memory could not show this, since writing the same image again would leave it looking
    // the same.
    EXPECT_EQ(devices[0]->dfuse_log().size(), firstCommands);
    EXPECT_EQ(devices[1]->dfuse_log().size(), secondCommands);
}

TEST_F(SeveralDevices, WithOnePickedTheWindowIsAsForOneDevice) {
    plugThree(fast_tolvekstation());
    const bytes image = firmware_image(SEVERAL_IMAGE);
    chooseFile(stored(image, "firmware.bin"));
    runUpdate();

    expectState(COMPLETE);
    EXPECT_FALSE(visible("deviceRows"));
    // With the box unticked and the picker left alone, the update goes to the first device
    // plugged, and the other two must keep their memory as it was.
    EXPECT_TRUE(holds_update(*devices[0], image));
    EXPECT_TRUE(memory_untouched(*devices[1]));
    EXPECT_TRUE(memory_untouched(*devices[2]));
}

} // namespace
