// SPDX-License-Identifier: MIT
// The updater's window driven as a user drives it, with the real controller and engine against
// simulated TolvekStations: what progress reports show, the states of the window and the ways
// between them, success said only once the read-back has matched, "Erase all memory", choosing
// another file, the device status line, closing during an update and a failed update followed by a
// good one.
#include "app/window_fixture.h"

#include <QAccessible>
#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using sim::dfuse_op;
using sim::dfuse_op_kind;

bool logged(const sim::dfuse_device& device, dfuse_op_kind kind) {
    const std::vector<dfuse_op> log = device.dfuse_log();
    return std::any_of(log.begin(), log.end(),
                       [kind](const dfuse_op& op) { return op.kind == kind; });
}

class Window : public window_fixture {
  protected:
    std::string image_file(const bytes& image, const std::string& name = "firmware.bin") {
        return stored(image, name);
    }
};

// Each report is sent while an update runs, after the window has taken the ones the engine sent
// so far and before it takes any more: nothing lets the event loop run in between. No report ends
// the update, not even the success flag's at a hundred: only the controller's read-back does.
TEST_F(Window, ShowsEachProgressReportAndNoneOfThemCompletesTheUpdate) {
    struct report_row {
        const char* description;
        unsigned long long percent;
        unsigned long long bytes;
        const char* label;
        double barValue;
    };
    const report_row rows[] = {
        {"Download page[012]", 45, 22528, "Download page[012]: 45% completed (22528 bytes)", 0.45},
        {"Writing success flag: ", 1, 1, "Writing success flag: : 1% completed (1 bytes)", 0.01},
        {"Success flag written! (once more)", 99, 4,
         "Success flag written! (once more): 99% completed (4 bytes)", 0.99},
        {"Success flag written!", 100, 100, "Success flag written!: 100% completed (100 bytes)",
         1.0},
    };
    plug(fast_tolvekstation());
    chooseFile(image_file(firmware_image(IMAGE_SIZE)));
    click("updateButton");
    for (const report_row& row : rows) {
        SCOPED_TRACE(row.description);
        Q_EMIT updater.progressUpdated(QString::fromLatin1(row.description), row.percent,
                                       row.bytes);

        EXPECT_EQ(text("progressLabel"), QString::fromLatin1(row.label));
        EXPECT_DOUBLE_EQ(progressBarValue(), row.barValue);
        expectState(UPDATING);
        EXPECT_EQ(item("progressLabel")->opacity(), 1.0);
    }
    EXPECT_TRUE(waitForUpdateEnd());
    expectState(COMPLETE);
    EXPECT_EQ(item("progressLabel")->opacity(), 0.0);
}

// The line for the whole update goes through its steps in order, with both erase choices, and
// then through the read-back; the time left itself is followed on a set clock (the progress line's
// own tests) and at the device's timings (the GUI stall benchmark).
TEST_F(Window, ProgressLineGoesThroughTheStepsOfTheUpdate) {
    struct steps_row {
        bool eraseAll;
        std::vector<QString> steps;
    };
    const steps_row rows[] = {
        {false,
         {"Step 1 of 3: Erasing", "Step 2 of 3: Writing", "Step 3 of 3: Storing the success flag",
          "All 3 steps done, checking: reading the firmware back", "All 3 steps done"}},
        {true,
         {"Step 1 of 3: Erasing all memory", "Step 2 of 3: Writing",
          "Step 3 of 3: Storing the success flag",
          "All 3 steps done, checking: reading the firmware back", "All 3 steps done"}},
    };
    for (const steps_row& row : rows) {
        SCOPED_TRACE(row.eraseAll ? "erasing all memory" : "erasing page by page");
        plug(fast_tolvekstation());
        chooseFile(image_file(firmware_image(IMAGE_SIZE)));
        if (row.eraseAll)
            click("eraseSwitch");
        std::vector<QString> seen;
        const QMetaObject::Connection following =
            QObject::connect(updater.info()->progress(), &UpdateProgress::changed, [&] {
                const QString step = text("progressLine").section(QStringLiteral(" \u00b7"), 0, 0);
                if (seen.empty() || seen.back() != step)
                    seen.push_back(step);
            });
        runUpdate();
        QObject::disconnect(following);

        std::vector<QString> steps;
        for (const QString& step : seen) {
            // The pauses of the flag phase are said in brackets after the step's name.
            const QString name = step.section(QStringLiteral(" ("), 0, 0);
            if (steps.empty() || steps.back() != name)
                steps.push_back(name);
        }
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(item("progressLine")->opacity(), 0.0);
        click("updateButton"); // Reset
    }
}

TEST_F(Window, GoesFromNoFileThroughAnUpdateAndItsReadBackToCompleteAndResetsToNoFile) {
    sim::dfuse_device& device = plug(fast_tolvekstation());
    expectState(NO_FILE);

    chooseFile(image_file(firmware_image(IMAGE_SIZE)));
    expectState(FILE_CHOSEN);
    EXPECT_EQ(text("fileInfo"), QStringLiteral("firmware.bin (492000 bytes)"));
    click("eraseSwitch");
    EXPECT_TRUE(windowProperty("eraseAllMemory").toBool());

    // Each state the update passes through, as the window shows it the moment it is entered.
    std::vector<DFUUpdater::WindowState> passed;
    const QMetaObject::Connection following =
        QObject::connect(&updater, &DFUUpdater::windowStateChanged, win, [&] {
            passed.push_back(updater.windowState());
            for (const window_state* state : {&UPDATING, &READING_BACK, &COMPLETE}) {
                if (state->state == updater.windowState())
                    expectState(*state);
            }
        });
    click("updateButton");
    EXPECT_TRUE(waitForUpdateEnd());
    QObject::disconnect(following);
    EXPECT_EQ(passed, (std::vector<DFUUpdater::WindowState>{
                          DFUUpdater::Updating, DFUUpdater::ReadingBack, DFUUpdater::Complete}));
    expectState(COMPLETE);
    EXPECT_TRUE(holds_update(device, firmware_image(IMAGE_SIZE)));

    click("updateButton");
    expectState(NO_FILE);
    EXPECT_FALSE(item("eraseSwitch")->property("checked").toBool());
    EXPECT_FALSE(windowProperty("eraseAllMemory").toBool());
    // The status line is the controller's again: it follows the next poll.
    bus.unplug(device);
    stopPolling();
    updater.checkForDevice();
    EXPECT_TRUE(text("deviceStatus").startsWith(QLatin1String("DFU Device: Not Detected.")))
        << text("deviceStatus").toStdString();
    expectState(NO_FILE);
}

// What says that an update worked and the device may be power-cycled: the texts, the green mark
// with its tick, and the colours of success and of a verified read-back.
const char* const SUCCESS_SIGNS[] = {"Update complete", "power cycle", "colour #2e8b57",
                                     "colour #66dd66"};

// Everything the window showed at one moment: the texts of its visible items, the names a screen
// reader reads for them and the colours they are drawn in; and whether the device had by then
// answered the read-back's last upload, that of the success flag.
struct shown_moment {
    QStringList shown;
    bool readBackServed;
};

bool shows(const QStringList& shown, const char* sign) {
    const QString wanted = QString::fromUtf8(sign);
    return std::any_of(shown.begin(), shown.end(), [&](const QString& one) {
        return one.contains(wanted, Qt::CaseInsensitive);
    });
}

bool showsSuccess(const QStringList& shown) {
    return std::any_of(std::begin(SUCCESS_SIGNS), std::end(SUCCESS_SIGNS),
                       [&](const char* sign) { return shows(shown, sign); });
}

std::string joined(const QStringList& shown) {
    return shown.join(QStringLiteral(" | ")).toStdString();
}

class WindowWatched : public Window {
  protected:
    // Records what the window shows, and every name its accessibility tree gives a screen reader,
    // on every frame it draws and on every change of the controller's state, report, status or
    // read-back, until the update has ended.
    std::vector<shown_moment> watchUpdate(const sim::dfuse_device& device) {
        std::vector<shown_moment> moments;
        const auto record = [&] {
            const std::vector<sim::dfuse_op> ops = device.dfuse_log();
            const bool served = std::any_of(ops.begin(), ops.end(), [](const sim::dfuse_op& op) {
                return op.kind == sim::dfuse_op_kind::upload && op.address == FLAG_ADDRESS;
            });
            moments.push_back({shownNow(), served});
        };
        // Connected after the window's own handlers, so each sees what the window made of it.
        const QMetaObject::Connection connections[] = {
            QObject::connect(win, &QQuickWindow::frameSwapped, win, record),
            QObject::connect(&updater, &DFUUpdater::windowStateChanged, win, record),
            QObject::connect(&updater, &DFUUpdater::progressUpdated, win, record),
            QObject::connect(&updater, &DFUUpdater::deviceStatusChanged, win, record),
            QObject::connect(updater.info(), &UpdaterInfo::readBackChanged, win, record),
            QObject::connect(updater.info()->progress(), &UpdateProgress::changed, win, record),
        };
        runUpdate();
        showNextFrame();
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
        return moments;
    }

  private:
    QStringList shownNow() const {
        QStringList shown;
        addShown(win->contentItem(), shown);
        shown << exposedNames();
        return shown;
    }

    static void addShown(QQuickItem* item, QStringList& shown) {
        if (!item->isVisible() || item->opacity() == 0)
            return;
        const QString text = item->property("text").toString();
        if (!text.isEmpty())
            shown << text;
        if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item)) {
            const QString name = accessible->text(QAccessible::Name);
            if (!name.isEmpty())
                shown << name;
        }
        const QVariant colour = item->property("color");
        if (colour.canConvert<QColor>())
            shown << QStringLiteral("colour ") + colour.value<QColor>().name();
        for (QQuickItem* child : item->childItems())
            addShown(child, shown);
    }
};

// A device that stores a block wrong while it reports success never gets the success texts, the
// mark or its colours, not even for a moment; a sound one gets them once the device has answered
// the read-back's last upload, and not before. Both show that the update is being checked.
TEST_F(WindowWatched, SaysTheUpdateWorkedOnlyOnceTheReadBackHasMatched) {
    struct device_row {
        const char* what;
        std::optional<uint32_t> corruptedBlock;
        const window_state& end;
    };
    const device_row rows[] = {
        {"a block stored wrong", 120, FAILED},
        {"a sound device", std::nullopt, COMPLETE},
    };
    for (const device_row& row : rows) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = fast_tolvekstation();
        config.corrupted_data_block = row.corruptedBlock;
        config.corrupted_byte_offset = 17;
        const sim::dfuse_device& device = plug(config);
        chooseFile(image_file(firmware_image(IMAGE_SIZE)));

        const std::vector<shown_moment> moments = watchUpdate(device);

        expectState(row.end);
        ASSERT_FALSE(moments.empty());
        EXPECT_TRUE(std::any_of(moments.begin(), moments.end(), [](const shown_moment& moment) {
            return moment.shown.contains(QString::fromUtf8(READING_BACK_STATUS));
        })) << "the window never said that it checks what was written";
        const auto early =
            std::find_if(moments.begin(), moments.end(), [&](const shown_moment& moment) {
                return (row.corruptedBlock || !moment.readBackServed) && showsSuccess(moment.shown);
            });
        EXPECT_TRUE(early == moments.end())
            << "shown before the read-back has matched: " << joined(early->shown);
        if (!row.corruptedBlock) {
            for (const char* sign : SUCCESS_SIGNS) {
                EXPECT_TRUE(shows(moments.back().shown, sign))
                    << sign << " is missing at the end: " << joined(moments.back().shown);
            }
        }
    }
}

// The switch reaches the engine only through a real toggle, so it is clicked as a user clicks it.
TEST_F(Window, EraseAllMemoryDecidesHowTheUpdateErases) {
    struct switch_row {
        int clicks;
        bool eraseAll;
    };
    const switch_row rows[] = {{1, true}, {2, false}};
    for (const switch_row& row : rows) {
        SCOPED_TRACE(std::to_string(row.clicks) + " clicks on the switch");
        sim::dfuse_device& device = plug(fast_tolvekstation());
        chooseFile(image_file(firmware_image(IMAGE_SIZE)));
        for (int i = 0; i < row.clicks; ++i)
            click("eraseSwitch");
        EXPECT_EQ(item("eraseSwitch")->property("checked").toBool(), row.eraseAll);
        EXPECT_EQ(windowProperty("eraseAllMemory").toBool(), row.eraseAll);

        runUpdate();

        EXPECT_EQ(logged(device, dfuse_op_kind::mass_erase), row.eraseAll);
        EXPECT_EQ(logged(device, dfuse_op_kind::erase_page), !row.eraseAll);
        EXPECT_TRUE(holds_update(device, firmware_image(IMAGE_SIZE)));
        click("updateButton"); // Reset
    }
}

TEST_F(Window, AnotherFileChosenBeforeStartingIsTheOneWritten) {
    sim::dfuse_device& device = plug(fast_tolvekstation());
    const bytes first(8192, 0x5A);
    const bytes second = firmware_image(6000);
    chooseFile(image_file(first, "first.bin"));
    EXPECT_EQ(text("fileInfo"), QStringLiteral("first.bin (8192 bytes)"));
    EXPECT_TRUE(visible("changeFileButton"));

    chooseFile(image_file(second, "second.bin"));
    EXPECT_EQ(text("fileInfo"), QStringLiteral("second.bin (6000 bytes)"));
    expectState(FILE_CHOSEN);
    runUpdate();

    EXPECT_TRUE(holds_update(device, second));
}

// The window with the controller's own poll stopped before the window loads: a slow load (as under
// the sanitizers) would otherwise let a poll in before the test's first one.
class WindowPolledByHand : public Window {
  protected:
    void SetUp() override {
        stopPolling();
        Window::SetUp();
    }
};

TEST_F(WindowPolledByHand, StatusLineShowsEachPollOfTheController) {
    struct poll_row {
        bool plugged;
        const char* status;
    };
    // The dots alternate on every poll that finds nothing, also across a time with the device.
    const poll_row rows[] = {
        {false, "DFU Device: Not Detected..."}, {false, "DFU Device: Not Detected.."},
        {true, "DFU Device: Detected"},         {true, "DFU Device: Detected"},
        {false, "DFU Device: Not Detected..."}, {false, "DFU Device: Not Detected.."},
    };
    EXPECT_EQ(text("deviceStatus"), QStringLiteral("DFU Device: Not Detected"));
    sim::dfuse_device* device = nullptr;
    for (const poll_row& row : rows) {
        if (row.plugged && !device)
            device = &plug(fast_tolvekstation());
        if (!row.plugged && device) {
            bus.unplug(*device);
            device = nullptr;
        }
        updater.checkForDevice();
        EXPECT_EQ(text("deviceStatus"), QString::fromLatin1(row.status));
    }
}

TEST_F(Window, TitleNamesTheProductAndTheApplicationVersion) {
    EXPECT_EQ(windowProperty("title").toString(),
              QStringLiteral("TolvekStation PRO Firmware Updater v0.1.3"));
}

TEST_F(Window, RefusesToCloseWhileAnUpdateRuns) {
    plug(fast_tolvekstation());
    chooseFile(image_file(firmware_image(IMAGE_SIZE)));
    EXPECT_FALSE(visible("closeWarning"));
    click("updateButton");

    win->close();
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(visible("closeWarning"));

    EXPECT_TRUE(waitForUpdateEnd());
    EXPECT_FALSE(visible("closeWarning"));
    win->close();
    EXPECT_FALSE(win->isVisible());
}

// The window says what went wrong in plain words, keeps the engine's messages behind "Details" and
// starts the same update again with Try Again once the device is there; the fault happens once,
// on a device that then either stays (a failed block) or is replaced (it left the bus).
TEST_F(Window, AFailedUpdateIsExplainedAndTryAgainWritesTheSameFileOnceTheDeviceIsThere) {
    struct failure_row {
        const char* what;
        void (*fault)(sim::dfuse_config&);
        bool replug;
        const char* headline;
        const char* engineError;
    };
    const failure_row rows[] = {
        {"a block fails", [](sim::dfuse_config& c) { c.failing_data_block = 120; }, false,
         "The device refused to write a page of its flash.",
         "DFU state(10) = dfuERROR, status(3) = Device is unable to write memory\n"
         "Failed to write whole chunk: -1 of 2048 bytes"},
        {"the device leaves the bus", [](sim::dfuse_config& c) { c.leave_after_data_block = 120; },
         true, "The device left the USB bus during the update.",
         "Error during download get_status: -4 (LIBUSB_ERROR_NO_DEVICE)\n"
         "Failed to write whole chunk: -4 of 2048 bytes"},
    };
    const bytes image = firmware_image(IMAGE_SIZE);
    for (const failure_row& row : rows) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = fast_tolvekstation();
        row.fault(config);
        sim::dfuse_device* device = &plug(config);
        chooseFile(image_file(image));

        runUpdate();
        // The poll resumed with the update's end; the test says when the next one comes.
        stopPolling();

        expectState(FAILED);
        EXPECT_EQ(text("failureHeadline"), QString::fromLatin1(row.headline));
        EXPECT_FALSE(text("failureAdvice").isEmpty());
        EXPECT_EQ(text("failureLabel"),
                  QStringLiteral("Firmware programming failed with error code: 74"));
        EXPECT_FALSE(visible("failureDetails"));
        screenshot(QStringLiteral("failed-%1").arg(row.replug ? "left-bus" : "refused-page"));
        click("detailsButton");
        EXPECT_TRUE(visible("failureDetails"));
        EXPECT_EQ(text("failureDetails"), QString::fromLatin1(row.engineError));
        screenshot(
            QStringLiteral("failed-%1-details").arg(row.replug ? "left-bus" : "refused-page"));
        click("closeDetailsButton");
        EXPECT_FALSE(visible("failureDetails"));
        EXPECT_FALSE(holds_flag(*device));

        // Until a poll has seen the device again, Try Again asks for it and calls nothing.
        const uint32_t requests = device->requests_seen();
        click("updateButton"); // Try Again
        expectState(FAILED);
        EXPECT_EQ(device->requests_seen(), requests);
        // The status line says whether the device is there; the panel does not say it again.
        EXPECT_FALSE(visible("failureDeviceNote"));

        if (row.replug)
            device = &plug(fast_tolvekstation());
        else
            updater.checkForDevice();
        EXPECT_TRUE(text("failureDeviceNote").contains(QLatin1String("connected now")));
        click("updateButton"); // Try Again
        expectState(UPDATING);
        EXPECT_TRUE(waitForUpdateEnd());
        expectState(COMPLETE);
        EXPECT_TRUE(holds_update(*device, image));
        click("updateButton"); // Reset
    }
}

} // namespace
