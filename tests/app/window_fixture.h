// SPDX-License-Identifier: MIT
#pragma once

// The updater's window as a user meets it: the real window from the resources, the real
// controller and engine, and a simulated USB bus where tests plug TolvekStations. Start-up follows
// runUpdater step by step, except for the event loop, which the tests' waits run instead.
#include "app/dfu_updater.h"
#include "e2e/tolvekstation_fixture.h"
#include "qt_printing.h"

#include <QColor>
#include <QQmlApplicationEngine>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QVariant>

#include <functional>
#include <string>

class QAccessibleInterface;
class QQuickItem;
class QQuickWindow;

// The size of the updater's full image.
constexpr uint32_t IMAGE_SIZE = 492000;
inline constexpr char UPDATE_COMPLETE[] = "Update complete! Please power cycle your device.";
inline constexpr char READING_BACK_STATUS[] = "Checking what was written\u2026";

// What the window shows in one of the controller's states. A null status means the window has no
// text of its own: the line shows the controller's device status.
struct window_state {
    const char* name; // for the failures' traces
    DFUUpdater::WindowState state;
    const char* button; // null: hidden
    const char* status;
    const char* barColor;
    bool updating;
    bool fileChosen;
    bool fileShown;
    bool failureShown;
    bool changeFileOffered;
};

// clang-format off
//                                                                               button                   status                  bar        updating chosen shown  failure change
inline const window_state NO_FILE{"no file",              DFUUpdater::NoFile,      "Locate firmware.bin",   nullptr,                "black",   false,   false, false, false,  false};
inline const window_state FILE_CHOSEN{"file chosen",      DFUUpdater::FileChosen,  "Start Firmware Update", nullptr,                "black",   false,   true,  true,  false,  true};
inline const window_state UPDATING{"updating",            DFUUpdater::Updating,    nullptr,                 "Updating firmware...", "#1e90ff", true,    true,  true,  false,  false};
inline const window_state READING_BACK{"reading back",    DFUUpdater::ReadingBack, nullptr,                 READING_BACK_STATUS,    "#1e90ff", true,    true,  true,  false,  false};
inline const window_state COMPLETE{"complete",            DFUUpdater::Complete,    "Reset",                 UPDATE_COMPLETE,        "black",   false,   true,  false, false,  false};
inline const window_state FAILED{"failed",                DFUUpdater::Failed,      "Try Again",             nullptr,                "#AA0000", false,   true,  true,  true,   true};
// clang-format on

// A TolvekStation whose flash is fast, so that an update is over in a few seconds.
sim::dfuse_config fast_tolvekstation();

class window_fixture : public tolvekstation_fixture {
  protected:
    static constexpr int UPDATE_TIMEOUT_MS = 120000;
    static constexpr int POLL_TIMEOUT_MS = 5000;

    void SetUp() override;
    void TearDown() override;

    // A new device on a new port, the previous one unplugged, and a poll that sees it, as the
    // once-a-second poll soon would: the window starts an update only with a device detected.
    sim::dfuse_device& plug(sim::dfuse_config config = sim::tolvekstation());

    QQuickItem* item(const char* objectName) const;
    // Scrolls the window to the named item, as a person does to read what is below its edge.
    void scrollTo(const char* objectName);
    // Clicks the middle of the named item with the mouse; the item must be visible.
    void click(const char* objectName);
    // Waits until the window has drawn what it holds now, laid out anew.
    void showNextFrame();
    QString text(const char* objectName) const;
    // Every name the window's accessibility tree gives a screen reader, shown on screen or not.
    QStringList exposedNames() const;
    // Calls `visit` on every node of the window's accessibility tree.
    void forEachExposed(const std::function<void(QAccessibleInterface*)>& visit) const;
    bool visible(const char* objectName) const;
    // A property of the window's root, such as isUpdating or progressBarColor.
    QVariant windowProperty(const char* name) const;
    QColor progressBarColor() const;
    double progressBarValue() const;
    // Accepts the file dialog with this file, as the user does after "Locate firmware.bin".
    void chooseFile(const std::string& path);
    // Saves the window as <name>.png in $TOLVEK_SCREENSHOT_DIR; does nothing without it.
    void screenshot(const QString& name);

    bool waitFor(const std::function<bool()>& condition, int timeoutMs);
    bool waitForText(const char* objectName, const QString& expected,
                     int timeoutMs = POLL_TIMEOUT_MS);
    // Until the controller has reported the end of the running update.
    bool waitForUpdateEnd(int timeoutMs = UPDATE_TIMEOUT_MS);
    // Start pressed with the file chosen; returns once the update has ended.
    void runUpdate();
    // Everything the window shows of the state, checked as failures of the running test.
    void expectState(const window_state& state);
    // Stops the once-a-second poll, so that a test's own checkForDevice calls are the only ones.
    void stopPolling();

    QTranslator translator;
    DFUUpdater updater;
    // Declared after the controller, so it goes first: the window binds to the controller.
    QQmlApplicationEngine engine;
    QQuickWindow* win = nullptr;
};
