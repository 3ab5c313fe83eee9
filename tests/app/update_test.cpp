// SPDX-License-Identifier: MIT
// The controller's firmware update against simulated TolvekStation PRO boot loaders: the worker
// thread, the progress reports on the GUI thread, the completion, the file path the engine gets,
// the erase choice and the update log.
#include "controller_fixture.h"
#include "local_encoding.h"
#include "support/engine_call.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QThread>
#include <QUrl>

#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

const uint32_t IMAGE_SIZE = 5000; // three pages, the last one partly

struct progress_report {
    QString description;
    unsigned long long percent;
    unsigned long long bytes;
    QThread* thread;
    QString statusMeanwhile;
};

// "Erase page[003]" and "Erase" belong to one phase, "Writing success flag: " is one of its own.
QString phaseOf(const QString& description) {
    return description.section(QLatin1Char(' '), 0, 0);
}

using ControllerUpdate = controller_fixture;

// The engine runs on a thread of its own while the GUI thread gets every report, in order, and
// all of them before the completion.
TEST_F(ControllerUpdate, RunsOnAWorkerAndReportsInOrderOnTheGuiThread) {
    sim::dfuse_device& device = plug();
    const bytes image = raw_image(IMAGE_SIZE);
    const QString path = QString::fromStdString(stored(image, "firmware.bin"));
    clock.tick_wall_clock_per_reading();
    std::atomic<QThread*> engineThread{nullptr};
    clock.after_sleeps(1, [&] { engineThread = QThread::currentThread(); });
    std::vector<progress_report> reports;
    // Direct: the slot runs on whichever thread emits, so it sees where the report arrived.
    QObject::connect(
        &updater, &DFUUpdater::progressUpdated, &updater,
        [&](const QString& description, unsigned long long percent, unsigned long long bytes) {
            reports.push_back(
                {description, percent, bytes, QThread::currentThread(), updater.deviceStatus()});
        },
        Qt::DirectConnection);
    size_t reportsAtCompletion = 0;
    QObject::connect(updater.info(), &UpdaterInfo::updateFinished, &updater,
                     [&] { reportsAtCompletion = reports.size(); });

    const completion done = update(path, false);
    QCoreApplication::processEvents();

    ASSERT_TRUE(done.arrived);
    EXPECT_EQ(done.result, 0) << done.engineError.toStdString();
    EXPECT_EQ(done.message, UPDATE_SUCCESS);
    EXPECT_EQ(done.engineError, QString());
    EXPECT_NE(engineThread.load(), nullptr);
    EXPECT_NE(engineThread.load(), QCoreApplication::instance()->thread());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reportsAtCompletion, reports.size()) << "a report came after the completion";
    for (size_t i = 0; i < reports.size(); ++i) {
        const progress_report& r = reports[i];
        SCOPED_TRACE(r.description.toStdString() + " " + std::to_string(r.bytes));
        EXPECT_EQ(r.thread, QCoreApplication::instance()->thread());
        EXPECT_NE(r.statusMeanwhile, UPDATE_SUCCESS);
        EXPECT_LE(r.percent, 100u);
        if (i > 0 && phaseOf(reports[i - 1].description) == phaseOf(r.description)) {
            EXPECT_GE(r.bytes, reports[i - 1].bytes);
            EXPECT_GE(r.percent, reports[i - 1].percent);
        }
    }
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const progress_report& r) {
        return r.description.startsWith(QStringLiteral("Download page["));
    }));
    EXPECT_EQ(reports.back().description, QStringLiteral("Success flag written!"));
    EXPECT_EQ(reports.back().percent, 100u);
    EXPECT_EQ(reports.back().bytes, 100u);
    EXPECT_EQ(updater.deviceStatus(), UPDATE_SUCCESS);
    EXPECT_FALSE(updater.busy());
    EXPECT_TRUE(holds_update(device, image));
}

// The completion's text says how the engine ended, and the window's state follows it; afterwards
// the poll timer runs again and its next poll puts the device's state back. The engine's results
// are exit statuses, never negative: it turns every failure of a transfer into 74.
TEST_F(ControllerUpdate, CompletionTextCarriesTheResultAndPollingResumes) {
    struct case_row {
        const char* what;
        uint32_t imageSize;
        void (*shape)(sim::dfuse_config&);
        int result;
        QString message;
        QString engineError;
        DFUUpdater::WindowState end;
    };
    const case_row cases[] = {
        {"success", IMAGE_SIZE, [](sim::dfuse_config&) {}, 0, UPDATE_SUCCESS, QString(),
         DFUUpdater::Complete},
        {"a data block fails", IMAGE_SIZE, [](sim::dfuse_config& c) { c.failing_data_block = 2; },
         74, QStringLiteral("Firmware programming failed with error code: 74"),
         QStringLiteral("Failed to write whole chunk"), DFUUpdater::Failed},
        {"an image reaching into the success flag's page", FLAG_ADDRESS - FLASH_START + 1,
         [](sim::dfuse_config&) {}, 65,
         QStringLiteral("Firmware programming failed with error code: 65"),
         QStringLiteral("reaches into the success flag page"), DFUUpdater::Failed},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        const QString path =
            QString::fromStdString(stored(raw_image(row.imageSize), "firmware.bin"));
        sim::dfuse_config config = fast_tolvekstation();
        row.shape(config);
        plug(config);
        updater.checkForDevice();
        ASSERT_EQ(updater.deviceStatus(), DETECTED);

        const completion done = update(path, false);

        ASSERT_TRUE(done.arrived);
        EXPECT_EQ(done.result, row.result);
        EXPECT_EQ(done.message, row.message);
        EXPECT_EQ(updater.deviceStatus(), row.message);
        EXPECT_TRUE(done.engineError.contains(row.engineError)) << done.engineError.toStdString();
        EXPECT_EQ(done.engineError.isEmpty(), row.engineError.isEmpty());
        EXPECT_EQ(updater.windowState(), row.end);
        EXPECT_EQ(updater.info()->failureMessage(),
                  row.end == DFUUpdater::Failed ? row.message : QString());
        EXPECT_TRUE(pollTimer()->isActive());
        EXPECT_EQ(pollTimer()->interval(), 1000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return updater.deviceStatus() == DETECTED; }, 10000))
            << updater.deviceStatus().toStdString();
    }
}

// With "Erase all memory" one mass erase clears the flash; without it the flag's page goes
// first, then the image's pages from the last to the first.
TEST_F(ControllerUpdate, EraseChoiceDecidesHowTheFlashIsErased) {
    const QString path = QString::fromStdString(stored(raw_image(IMAGE_SIZE), "firmware.bin"));
    const std::vector<uint32_t> pageErasesWithout = {FLAG_ADDRESS, FLASH_START + 2 * PAGE,
                                                     FLASH_START + PAGE, FLASH_START, FLAG_ADDRESS};
    for (const bool eraseAll : {true, false}) {
        SCOPED_TRACE(eraseAll ? "erase all memory" : "page by page");
        sim::dfuse_device& device = plug();

        ASSERT_EQ(update(path, eraseAll).result, 0);

        std::vector<uint32_t> pageErases;
        size_t massErases = 0;
        for (const sim::dfuse_op& op : device.dfuse_log()) {
            if (op.kind == sim::dfuse_op_kind::erase_page)
                pageErases.push_back(op.address);
            massErases += op.kind == sim::dfuse_op_kind::mass_erase;
        }
        EXPECT_EQ(massErases, eraseAll ? 1u : 0u);
        EXPECT_EQ(pageErases, eraseAll ? std::vector<uint32_t>() : pageErasesWithout);
        EXPECT_TRUE(holds_update(device, raw_image(IMAGE_SIZE)));
    }
}

// The window hands over the file dialog's URL, percent-encoded; the engine gets the file's path
// in the local 8-bit encoding, which is how the file system names it.
TEST_F(ControllerUpdate, AFileUrlReachesTheEngineAsALocalPathInTheLocalEncoding) {
    struct case_row {
        const char* encoding;
        QString directory;
        QString name;
    };
    const case_row cases[] = {
        {"UTF-8", QStringLiteral("Prüfung ü"), QStringLiteral("ファーム.bin")},
        {"ISO-8859-1", QStringLiteral("Prüfung ü"), QStringLiteral("firmware.bin")},
    };
    const bytes image = raw_image(IMAGE_SIZE);
    int run = 0;
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.encoding);
        const local_encoding encoding(row.encoding);
        const QString directory =
            QString::fromStdString(files.path(std::to_string(++run))) + "/" + row.directory;
        ASSERT_TRUE(QDir().mkpath(directory));
        const QString path = directory + "/" + row.name;
        const QByteArray pathBytes = QTextCodec::codecForName(row.encoding)->fromUnicode(path);
        write_file(pathBytes.toStdString(), image);
        const QString url =
            QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
        ASSERT_TRUE(url.startsWith(QStringLiteral("file:///"))) << url.toStdString();
        ASSERT_TRUE(url.contains(QStringLiteral("Pr%C3%BCfung%20%C3%BC"))) << url.toStdString();
        sim::dfuse_device& device = plug();

        const output_capture capture;
        const completion done = update(url, false);

        ASSERT_TRUE(done.arrived);
        EXPECT_EQ(done.result, 0) << done.engineError.toStdString();
        EXPECT_TRUE(holds_update(device, image));
        EXPECT_EQ(capture.stdout_text().rfind("File: " + pathBytes.toStdString() + "\n", 0), 0u)
            << capture.stdout_text().substr(0, 200);
    }
}

// Only "file:///" marks a URL; anything else is a path as it stands, the engine opens exactly
// that, and says so when it cannot.
TEST_F(ControllerUpdate, AnythingButAFileUrlReachesTheEngineUnchanged) {
    const std::string plainPath = stored(raw_image(IMAGE_SIZE), "fw%20v1.bin");
    struct case_row {
        std::string given;
        int result;
    };
    const case_row cases[] = {
        {plainPath, 0},
        {"file://host/x.bin", 66},
        {"FILE:///x.bin", 66},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.given);
        plug();

        const output_capture capture;
        const completion done = update(QString::fromStdString(row.given), true);

        ASSERT_TRUE(done.arrived);
        EXPECT_EQ(done.result, row.result);
        EXPECT_EQ(capture.stdout_text().rfind("File: " + row.given + "\n", 0), 0u)
            << capture.stdout_text().substr(0, 200);
        if (row.result != 0) {
            EXPECT_TRUE(done.engineError.endsWith(
                QString::fromStdString("Could not open file " + row.given + " for reading")))
                << done.engineError.toStdString();
        }
    }
}

// A failure is put in words for people from the engine's messages about it; the note that a raw
// image has no DFU suffix, which every raw image draws, is never among them.
TEST_F(ControllerUpdate, AFailureIsPutInPlainWordsWithoutTheRawImageNote) {
    struct case_row {
        const char* what;
        bool device;
        uint32_t imageSize; // 0: no file at all
        int result;
        QString headline;
        QString engineError;
    };
    const case_row cases[] = {
        {"no device", false, IMAGE_SIZE, 74,
         QStringLiteral("The TolvekStation PRO was not found on the USB bus."),
         QStringLiteral("No DFU capable USB device available")},
        {"no file", true, 0, 66, QStringLiteral("The firmware file could not be read."),
         QStringLiteral("Could not open file")},
        {"an image too large", true, FLAG_OFFSET + 1, 65,
         QStringLiteral("The TolvekStation PRO cannot take this file."),
         QStringLiteral("reaches into the success flag page")},
    };
    int run = 0;
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        const std::string path = files.path("image" + std::to_string(++run) + ".bin");
        if (row.imageSize > 0)
            write_file(path, raw_image(row.imageSize));
        if (row.device)
            plug();
        else
            unplug();

        const completion done = update(QString::fromStdString(path), false);

        ASSERT_TRUE(done.arrived);
        EXPECT_EQ(done.result, row.result);
        EXPECT_TRUE(done.engineError.contains(row.engineError)) << done.engineError.toStdString();
        EXPECT_FALSE(done.engineError.contains(QLatin1String("suffix"), Qt::CaseInsensitive))
            << done.engineError.toStdString();
        EXPECT_EQ(updater.info()->failureHeadline(), row.headline);
        EXPECT_FALSE(updater.info()->failureAdvice().isEmpty());
        EXPECT_EQ(updater.info()->readBack(), QString());
    }
}

// The log holds the update's own engine output, not that of the calls before it.
TEST_F(ControllerUpdate, TheLogHoldsTheEngineOutputOfTheUpdate) {
    struct case_row {
        const char* what;
        void (*shape)(sim::dfuse_config&);
        const char* result;
        const char* output;
    };
    const case_row cases[] = {
        {"success", [](sim::dfuse_config&) {}, "Result: 0\n", "Download done."},
        {"failure", [](sim::dfuse_config& c) { c.failing_data_block = 1; }, "Result: 74\n",
         "Failed to write whole chunk"},
    };
    const std::string path = stored(raw_image(IMAGE_SIZE), "firmware.bin");
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = fast_tolvekstation();
        row.shape(config);
        unplug();
        updater.checkForDevice();
        plug(config);
        ASSERT_TRUE(contains(pollOutput(), "Found DFU")) << "the poll before the update listed";
        updater.eraseAllMemory();

        ASSERT_TRUE(update(QString::fromStdString(path), false).arrived);

        const QUrl logUrl = updater.info()->logFileUrl();
        ASSERT_TRUE(logUrl.isLocalFile()) << logUrl.toString().toStdString();
        QFile log(logUrl.toLocalFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logUrl.toString().toStdString();
        const std::string text = log.readAll().toStdString();
        EXPECT_TRUE(contains(text, "Command: zimflash -a 0 -d 0483:df11 --dfuse-address "
                                   "0x08000000:492000:reverse-erase -D " +
                                       path + "\n"))
            << text;
        EXPECT_TRUE(contains(text, row.result)) << text;
        EXPECT_TRUE(contains(text, "File: " + path + "\n")) << text;
        EXPECT_TRUE(contains(text, row.output)) << text;
        EXPECT_FALSE(contains(text, "Found DFU")) << text;
        EXPECT_FALSE(contains(text, "Performing mass erase")) << text;
    }
}

// A log that cannot be written is not offered: the previous run's log must not pass for this one.
TEST_F(ControllerUpdate, ALogThatCannotBeWrittenIsNotOffered) {
    plug();
    const QString path = QString::fromStdString(stored(raw_image(IMAGE_SIZE), "firmware.bin"));
    ASSERT_TRUE(update(path, false).arrived);
    ASSERT_TRUE(updater.info()->logFileUrl().isLocalFile());

    // The data directory would have to go where a file is.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const std::string blocked = stored(bytes{}, "not-a-directory");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(blocked));
    const completion second = update(path, false);
    qputenv("XDG_DATA_HOME", dataHome);

    ASSERT_TRUE(second.arrived);
    EXPECT_EQ(second.result, 0);
    EXPECT_TRUE(updater.info()->logFileUrl().isEmpty());
}

// One engine call at a time: while an update runs, every other operation is refused and
// touches neither the device nor the status.
TEST_F(ControllerUpdate, RefusesEveryOperationWhileAnUpdateRuns) {
    sim::dfuse_device& device = plug();
    updater.checkForDevice();
    const QString path = QString::fromStdString(stored(raw_image(IMAGE_SIZE), "firmware.bin"));
    std::mutex mutex;
    std::condition_variable changed;
    bool engineWaiting = false;
    bool released = false;
    clock.after_sleeps(1, [&] {
        std::unique_lock<std::mutex> lock(mutex);
        engineWaiting = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    });
    QSignalSpy finished(updater.info(), &UpdaterInfo::updateFinished);
    updater.updateFirmware(path, false);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::seconds(60), [&] { return engineWaiting; }));
    }
    statuses.clear();

    updater.checkForDevice();
    updater.restartDevice();
    updater.eraseAllMemory();
    updater.updateFirmware(path, true);

    EXPECT_TRUE(updater.busy());
    EXPECT_EQ(statuses, QStringList());
    EXPECT_FALSE(pollTimer()->isActive());
    {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).toInt(), 0);
    const std::vector<sim::dfuse_op> ops = device.dfuse_log();
    EXPECT_TRUE(std::none_of(ops.begin(), ops.end(), [](const sim::dfuse_op& op) {
        return op.kind == sim::dfuse_op_kind::mass_erase || op.kind == sim::dfuse_op_kind::leave;
    }));
    EXPECT_TRUE(holds_update(device, raw_image(IMAGE_SIZE)));
}

// The application quits while an update runs (the window refuses to close, but the session may
// end): the controller's end waits for the worker, so the image is written whole and no report
// reaches a controller that is gone.
TEST_F(ControllerUpdate, AControllerThatEndsDuringItsUpdateWaitsForTheWorker) {
    sim::dfuse_device& device = plug();
    const bytes image = raw_image(IMAGE_SIZE);
    const QString path = QString::fromStdString(stored(image, "firmware.bin"));
    std::atomic<bool> engineRunning{false};
    clock.after_sleeps(1, [&] { engineRunning = true; });
    {
        DFUUpdater ending;
        gDfuUpdaterInstance = &ending;
        ending.updateFirmware(path, false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return engineRunning.load(); }, 60000));
    }
    EXPECT_EQ(gDfuUpdaterInstance, nullptr);
    EXPECT_TRUE(holds_update(device, image));
    // The reports posted to the ended controller went with it.
    QCoreApplication::processEvents();
    gDfuUpdaterInstance = &updater;
}

} // namespace
