// SPDX-License-Identifier: MIT
#pragma once

// What the controller's tests share: a simulated bus for the TolvekStation PRO boot loader, the
// engine on a simulated clock and a controller as start-up makes it.
#include "app/dfu_updater.h"
#include "app/progress_bridge.h"
#include "app/updater_info.h"
#include "e2e/tolvekstation_fixture.h"
#include "qt_printing.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/capture.h"
#include "support/fake_clock.h"
#include "support/firmware_bytes.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <string>
#include <vector>

const QString NOT_DETECTED = QStringLiteral("DFU Device: Not Detected");
const QString SEARCHING_3 = QStringLiteral("DFU Device: Not Detected...");
const QString SEARCHING_2 = QStringLiteral("DFU Device: Not Detected..");
const QString DETECTED = QStringLiteral("DFU Device: Detected");
const QString UPDATE_SUCCESS = QStringLiteral("Update success! Please power cycle your device.");

// The TolvekStation without the wait between operations: the engine's sleeps are simulated.
inline sim::dfuse_config fast_tolvekstation() {
    sim::dfuse_config config = sim::tolvekstation();
    config.erase_page_ms = 0;
    config.mass_erase_ms = 0;
    config.program_ms = 0;
    // Far beyond what any call here needs: an engine that loops for ever fails fast.
    config.request_limit = 20000;
    return config;
}

// The completion of an update as info.updateFinished reported it.
struct completion {
    bool arrived = false;
    int result = 0;
    QString message;
    QString engineError;
};

class controller_fixture : public ::testing::Test {
  protected:
    // Declared before the controller, which waits for its update thread: the bus and the clock
    // must outlive every engine call.
    sim::bus bus;
    fake_clock clock;
    temporary_directory files;
    DFUUpdater updater;
    // deviceStatus after each deviceStatusChanged, in order.
    QStringList statuses;

    void SetUp() override {
        gDfuUpdaterInstance = &updater;
        QObject::connect(&updater, &DFUUpdater::deviceStatusChanged, &updater,
                         [this] { statuses << updater.deviceStatus(); });
    }

    void TearDown() override { EXPECT_EQ(bus.handler_failures(), std::vector<std::string>()); }

    QTimer* pollTimer() { return updater.findChild<QTimer*>(); }

    // A new device on a new port, the previous one unplugged.
    sim::dfuse_device& plug(const sim::dfuse_config& config = fast_tolvekstation()) {
        unplug();
        device_ = &bus.plug<sim::dfuse_device>("1-" + std::to_string(++port_), config);
        return *device_;
    }

    void unplug() {
        if (device_)
            bus.unplug(*device_);
        device_ = nullptr;
    }

    enum class bus_change { none, plug, unplug };

    // Between two polls: a device comes, goes or nothing happens.
    void change(bus_change what) {
        if (what == bus_change::plug)
            plug();
        else if (what == bus_change::unplug)
            unplug();
    }

    // A device (or none) and polling running (or stopped), as a case of a table wants them.
    sim::dfuse_device* arrange(bool devicePresent, bool polling,
                               const sim::dfuse_config& config = fast_tolvekstation()) {
        sim::dfuse_device* device = devicePresent ? &plug(config) : nullptr;
        if (!devicePresent)
            unplug();
        if (polling)
            pollTimer()->start();
        else
            pollTimer()->stop();
        return device;
    }

    // One poll and what the engine printed on standard output meanwhile: the listing's Found
    // lines appear only without "-q". Each poll runs on a context of its own.
    std::string pollOutput() {
        const output_capture capture;
        updater.checkForDevice();
        return capture.stdout_text();
    }

    std::string stored(const bytes& content, const std::string& name) {
        const std::string path = files.path(name);
        write_file(path, content);
        return path;
    }

    // Starts an update as the window does and runs the GUI thread's event loop until it ends.
    completion update(const QString& filePath, bool eraseAllMemory) {
        QSignalSpy finished(updater.info(), &UpdaterInfo::updateFinished);
        updater.updateFirmware(filePath, eraseAllMemory);
        if (finished.isEmpty() && !finished.wait(60000))
            return {};
        const QList<QVariant> arguments = finished.takeFirst();
        return {true, arguments.at(0).toInt(), arguments.at(1).toString(),
                arguments.at(2).toString()};
    }

  private:
    sim::dfuse_device* device_ = nullptr;
    int port_ = 0;
};
