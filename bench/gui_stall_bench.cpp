// SPDX-License-Identifier: MIT
// How long the updater's GUI thread is held, with the window loaded (offscreen, software
// rendering) on a bus of ten simulated devices: nine without DFU and the TolvekStation PRO boot
// loader with its class's flash timings (20 ms page erase, 50 ms per 2 KiB block).
// - The poll: checkForDevice runs the engine's list call on the GUI thread once a second. Prints
//   the median and maximum duration of one call with the TolvekStation present and absent.
// - The update: a full 492000-byte update started with the window's button runs on a worker
//   thread. A 1 ms timer on the GUI thread records the longest gap between its ticks while the
//   update runs, next to the same figure for an idle window as the baseline. The window's progress
//   line updates all along; its time left is sampled with every report and compared, once the
//   update has ended, with the time that was really left at 10 %, 50 % and 90 % of the update.
// Prints figures only; it never fails on them.
#include "app/dfu_updater.h"
#include "app/progress_bridge.h"
#include "app/startup.h"
#include "app/update_progress.h"
#include "other_devices.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/capture.h"
#include "support/firmware_bytes.h"
#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int POLLS = 30;
constexpr int IDLE_MS = 2000;
constexpr double FRAME_MS = 16.0;
constexpr uint32_t IMAGE_SIZE = 492000;

sim::dfuse_config tolvekstation_of_its_class() {
    sim::dfuse_config config = sim::tolvekstation();
    config.erase_page_ms = 20;
    config.program_ms = 50;
    return config;
}

struct poll_figures {
    double median_ms;
    double max_ms;
    QString status;
};

poll_figures time_polls(DFUUpdater& updater) {
    std::vector<double> times_ms;
    {
        const output_capture silent;
        for (int i = 0; i < POLLS; ++i) {
            const auto start = std::chrono::steady_clock::now();
            updater.checkForDevice();
            times_ms.push_back(seconds_since(start) * 1000.0);
        }
    }
    std::sort(times_ms.begin(), times_ms.end());
    return {times_ms[times_ms.size() / 2], times_ms.back(), updater.deviceStatus()};
}

void print_polls(const char* what, const poll_figures& figures) {
    std::printf("  %-30s median %6.2f ms  max %6.2f ms  (%s)%s\n", what, figures.median_ms,
                figures.max_ms, qPrintable(figures.status),
                figures.max_ms > FRAME_MS ? "  longer than a frame" : "");
}

// Ticks every millisecond on the GUI thread and keeps the longest time between two ticks: how
// long the thread could not serve its events.
class heartbeat {
  public:
    heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        longest_ms_ = 0;
        over_frame_ = 0;
        ticks_ = 0;
        clock_.start();
        timer_.start(1);
    }
    void stop() { timer_.stop(); }

    double longest_ms() const { return longest_ms_; }
    int over_frame() const { return over_frame_; }
    int ticks() const { return ticks_; }

  private:
    void tick() {
        const double gap_ms = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
        clock_.restart();
        longest_ms_ = std::max(longest_ms_, gap_ms);
        if (gap_ms > FRAME_MS)
            ++over_frame_;
        ++ticks_;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    double longest_ms_ = 0;
    int over_frame_ = 0;
    int ticks_ = 0;
};

void print_heartbeat(const char* what, const heartbeat& beat, double seconds) {
    std::printf("  %-30s longest gap %7.2f ms  %4d gaps over %.0f ms  %6d ticks in %.1f s\n", what,
                beat.longest_ms(), beat.over_frame(), FRAME_MS, beat.ticks(), seconds);
}

struct time_left_sample {
    double at_s;
    double shown_s; // -1 while the line is still estimating
};

// The sample last taken at or before `at_s`.
time_left_sample sample_at(const std::vector<time_left_sample>& samples, double at_s) {
    time_left_sample found{0, -1};
    for (const time_left_sample& sample : samples) {
        if (sample.at_s > at_s)
            break;
        found = sample;
    }
    return found;
}

void print_time_left_errors(const std::vector<time_left_sample>& samples, double end_s) {
    std::printf("Time left shown by the progress line against the time really left:\n");
    for (const double share : {0.10, 0.50, 0.90}) {
        const double at_s = end_s * share;
        const time_left_sample sample = sample_at(samples, at_s);
        const double true_left_s = end_s - at_s;
        if (sample.shown_s < 0) {
            std::printf("  at %3.0f %% (%5.1f s)  still estimating, %5.1f s left\n", share * 100,
                        at_s, true_left_s);
            continue;
        }
        // The shown figure counts down from the moment it was taken.
        const double shown_now_s = sample.shown_s - (at_s - sample.at_s);
        std::printf("  at %3.0f %% (%5.1f s)  shown %5.1f s, really %5.1f s left: error %5.1f %%\n",
                    share * 100, at_s, shown_now_s, true_left_s,
                    100.0 * std::abs(shown_now_s - true_left_s) / true_left_s);
    }
}

void run_for(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void set_default_environment(const char* name, const QByteArray& value) {
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

} // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_TIMERSLACK, 1);
    set_default_environment("QT_QPA_PLATFORM", "offscreen");
    set_default_environment("QT_QUICK_BACKEND", "software");
    // The update writes its log under the application's data directory.
    const QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", data.path().toLocal8Bit());

    // Declared first, so it goes last: every engine call ends its USB context before this.
    sim::bus bus;
    for (uint16_t i = 0; i < 9; ++i)
        bus.plug<sim::usb_device>("1-" + std::to_string(i + 1), other_device(0xc500 + i));
    sim::dfuse_device& first = bus.plug<sim::dfuse_device>("1-10", tolvekstation_of_its_class());
    const temporary_directory files;
    const std::string image = files.path("firmware.bin");
    write_file(image, firmware_image(IMAGE_SIZE));

    initUpdaterResources();
    QApplication application(argc, argv);
    nameApplication();
    DFUUpdater updater;
    gDfuUpdaterInstance = &updater;
    // The figures come from the calls made here, not from the once-a-second poll.
    updater.findChild<QTimer*>()->stop();
    QQmlApplicationEngine engine;
    loadWindow(engine, updater, QUrl(QLatin1String(WINDOW_URL)));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "The window did not load\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    run_for(500); // shown and drawn once

    std::printf("Poll on the GUI thread (checkForDevice), %d calls each, ten devices on the bus:\n",
                POLLS);
    print_polls("TolvekStation present", time_polls(updater));
    bus.unplug(first);
    print_polls("TolvekStation absent", time_polls(updater));
    bus.plug<sim::dfuse_device>("1-11", tolvekstation_of_its_class());
    // The window starts an update only with the device detected.
    updater.checkForDevice();

    std::printf("GUI thread during a %u-byte update (erase page 20 ms, 50 ms per block):\n",
                IMAGE_SIZE);
    heartbeat beat;
    beat.start();
    run_for(IDLE_MS);
    beat.stop();
    print_heartbeat("idle window", beat, IDLE_MS / 1000.0);

    QObject* dialog = window->findChild<QObject*>(QStringLiteral("fileDialog"));
    dialog->setProperty("file", QUrl::fromLocalFile(QString::fromStdString(image)));
    QMetaObject::invokeMethod(dialog, "accept");
    QEventLoop finished;
    int result = -1;
    std::vector<time_left_sample> samples;
    const auto start = std::chrono::steady_clock::now();
    double end_s = 0;
    // The progress line counts down to the end of the read-back that follows the update.
    QObject::connect(updater.info(), &UpdaterInfo::updateFinished, &finished,
                     [&](int updateResult) {
                         result = updateResult;
                         end_s = seconds_since(start);
                         finished.quit();
                     });
    UpdateProgress* progress = updater.info()->progress();
    QObject::connect(progress, &UpdateProgress::changed, [&] {
        samples.push_back({seconds_since(start), progress->secondsLeft()});
    });
    {
        const output_capture silent;
        beat.start();
        // The button's own handler: the window enters its updating state and starts the update.
        QMetaObject::invokeMethod(window->findChild<QQuickItem*>(QStringLiteral("updateButton")),
                                  "clicked");
        finished.exec();
        beat.stop();
    }
    const double seconds = seconds_since(start);
    print_heartbeat("update running", beat, seconds);
    std::printf("  update result %d after %.1f s\n", result, seconds);
    print_time_left_errors(samples, end_s);
    return 0;
}
