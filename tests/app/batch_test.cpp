// SPDX-License-Identifier: MIT
// The batch run without a window, against several simulated TolvekStations on one bus: each
// device updated in parallel and read back, a device that fails among sound ones, the watch that
// updates each plug-in once, a refused file that reaches no device, and Ctrl-C in the middle of
// an update. The engine runs on a simulated clock; the devices answer at once.
#include "app/batch_run.h"
#include "app/firmware_check.h"
#include "controller_fixture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Nine whole pages and 100 bytes of a tenth, so the run also has to handle a last page that is
// only partly filled. It is long enough to contain data blocks 4 and 6, where the failure test
// places its faults.
constexpr size_t IMAGE_SIZE = 9 * PAGE + 100;

// The serial is the key by which the tests find a device again, in the report through entryOf and
// in the text through linesWith, so devices on the bus together need different ones.
sim::dfuse_config station(const std::string& serial) {
    sim::dfuse_config config = fast_tolvekstation();
    config.serial_number = serial;
    return config;
}

// Opens the file afresh at each call, so it can be polled while a run is still writing and returns
// what has reached the file by then. A file that can't be opened gives an empty string.
std::string readText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A report that is missing or isn't valid JSON gives an empty object. Lookups in it then find
// nothing, so the comparisons in a test fail with a message and nothing crashes.
QJsonObject readReport(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The report's entry for the device with this serial number.
QJsonObject entryOf(const QJsonObject& report, const QString& serial) {
    for (const QJsonValue& entry : report[QStringLiteral("devices")].toArray())
        if (entry[QStringLiteral("serial")].toString() == serial)
            return entry.toObject();
    // Without a match the result is an empty object, whose "result" equals no expected string. If
    // a serial occurs twice, as after a second plug-in under watch, the first entry is the one
    // returned.
    return {};
}

// Counts lines, not occurrences: a line that contains the part twice adds one. A last line without
// a newline counts too, which matters while a run is still writing.
size_t linesWith(const std::string& text, const std::string& part) {
    size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos)
            ++count;
    return count;
}

class batch_fixture : public ::testing::Test {
  protected:
    sim::bus bus;
    fake_clock clock;
    // Must stay above the three paths below: members are initialised in the order of their
    // declaration, and the paths are built from this directory.
    temporary_directory files;
    const bytes image = firmware_image(IMAGE_SIZE);
    const std::string imagePath = files.path("image.bin");
    const std::string reportPath = files.path("report.json");
    const std::string outputPath = files.path("output.txt");

    void SetUp() override { write_file(imagePath, image); }
    // Failures that the bus recorded during a test fail it here, even when the status and the
    // report came out as expected.
    void TearDown() override { EXPECT_EQ(bus.handler_failures(), std::vector<std::string>()); }

    BatchOptions options(const std::string& file) const {
        BatchOptions batch;
        batch.file = QString::fromStdString(file);
        batch.report = QString::fromStdString(reportPath);
        return batch;
    }

    // The whole run on this thread; its text in `output`.
    int run(const BatchOptions& batch) {
        // Mode "w" empties the file, so a test that runs several batches gets the text of the
        // latest one only. This local handle hides the member of the same name, which belongs to
        // background runs.
        std::FILE* out = std::fopen(outputPath.c_str(), "w");
        const int status = runBatch(batch, out);
        // Closing flushes the buffered text, so it has to come before the file is read back.
        std::fclose(out);
        output = readText(outputPath);
        return status;
    }

    // The run on a thread of its own, for what the test does while it runs.
    std::future<int> runInBackground(const BatchOptions& batch) {
        // Kept in the member because the run's thread writes to it until finish closes it. There
        // is one such handle, so a second background run must not start before finish has been
        // called for the first.
        out = std::fopen(outputPath.c_str(), "w");
        // The options are captured by value, since the thread may still read them after the
        // caller's object has changed or gone.
        return std::async(std::launch::async, [this, batch] { return runBatch(batch, out); });
    }

    // Blocks until the run returns, so a watch has to be interrupted first. The order matters:
    // get() shows that the thread has finished with the handle, closing it flushes the rest, and
    // only then is the text complete.
    int finish(std::future<int>& running) {
        const int status = running.get();
        std::fclose(out);
        output = readText(outputPath);
        return status;
    }

    // Until the text so far has a line with `part` `times` times; false after a minute.
    bool awaitOutput(const std::string& part, size_t times = 1) {
        // Measured in real time, not on the fixture's simulated clock, because the run proceeds on
        // another thread. The count covers the file from its start, so waiting for a second
        // occurrence needs `times` to be 2, not another call with 1.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (linesWith(readText(outputPath), part) < times) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Set by run and finish once the run has ended. Tests can stream it after an expectation that
    // calls run, since the message is built only after the call has returned and the comparison
    // has failed.
    std::string output;
    std::FILE* out = nullptr;
};

using Batch = batch_fixture;

TEST_F(Batch, UpdatesFourDevicesInParallelEachReadBackAndReported) {
    std::vector<sim::dfuse_device*> devices;
    for (int i = 1; i <= 4; ++i)
        devices.push_back(&bus.plug<sim::dfuse_device>("1-" + std::to_string(i),
                                                       station("TS000" + std::to_string(i))));

    // An assertion that stops the test, since what follows reads the report and the devices of a
    // completed run.
    ASSERT_EQ(run(options(imagePath)), BATCH_ALL_VERIFIED) << output;

    const QJsonObject report = readReport(reportPath);
    const QJsonObject file = report[QStringLiteral("file")].toObject();
    EXPECT_EQ(file[QStringLiteral("name")].toString(), QStringLiteral("image.bin"));
    EXPECT_EQ(file[QStringLiteral("size")].toInt(), static_cast<int>(IMAGE_SIZE));
    const QByteArray content(reinterpret_cast<const char*>(image.data()),
                             static_cast<int>(image.size()));
    EXPECT_EQ(file[QStringLiteral("sha256")].toString().toLatin1(),
              QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    EXPECT_FALSE(report[QStringLiteral("start")].toString().isEmpty());
    EXPECT_FALSE(report[QStringLiteral("end")].toString().isEmpty());
    EXPECT_EQ(report[QStringLiteral("devices")].toArray().size(), 4);
    for (int i = 1; i <= 4; ++i) {
        const sim::dfuse_device& device = *devices[static_cast<size_t>(i - 1)];
        const QString serial = QStringLiteral("TS000%1").arg(i);
        const QJsonObject entry = entryOf(report, serial);
        EXPECT_EQ(entry[QStringLiteral("port_path")].toString(), QStringLiteral("1-%1").arg(i));
        EXPECT_EQ(entry[QStringLiteral("result")].toString(), QStringLiteral("verified"));
        EXPECT_TRUE(entry[QStringLiteral("cause")].isNull());
        EXPECT_TRUE(holds_update(device, image)) << serial.toStdString();
        // Read back: the image's range went up from this very device.
        const std::vector<sim::dfuse_op> log = device.dfuse_log();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const sim::dfuse_op& op) {
            return op.kind == sim::dfuse_op_kind::upload;
        })) << serial.toStdString();
        // Six lines name each device: three steps, the read-back, the verdict and its row in the
        // summary. The space after the serial makes the match end where the serial does.
        EXPECT_EQ(linesWith(output, serial.toStdString() + " "), 6u) << output;
    }
    // Each device's steps, then its verdict; then the summary with a row per device.
    EXPECT_EQ(linesWith(output, "step 2/3  writing"), 4u) << output;
    EXPECT_EQ(linesWith(output, "checking  reading back"), 4u) << output;
    // The leading space keeps "unverified" from being counted as a success.
    EXPECT_EQ(linesWith(output, " verified"), 4u + 4u) << output;
}

TEST_F(Batch, ADeviceThatLeavesAndOneThatStoresABlockWrongFailAloneAndAreNamed) {
    sim::dfuse_config leaving = station("TS0002");
    leaving.leave_after_data_block = 4;
    sim::dfuse_config corrupting = station("TS0003");
    // Blocks count from 1 and the offset from 0. With pages of 2048 bytes, block 6 starts 5 * 2048
    // = 0x2800 into the image, and byte 17 (0x11) puts the first difference at 0x2811 past the
    // start of flash.
    corrupting.corrupted_data_block = 6;
    corrupting.corrupted_byte_offset = 17;
    sim::dfuse_device& first = bus.plug<sim::dfuse_device>("1-1", station("TS0001"));
    bus.plug<sim::dfuse_device>("1-2", leaving);
    sim::dfuse_device& corrupt = bus.plug<sim::dfuse_device>("1-3", corrupting);
    sim::dfuse_device& fourth = bus.plug<sim::dfuse_device>("1-4", station("TS0004"));

    EXPECT_EQ(run(options(imagePath)), BATCH_SOME_FAILED) << output;

    const QJsonObject report = readReport(reportPath);
    EXPECT_EQ(entryOf(report, QStringLiteral("TS0001"))[QStringLiteral("result")],
              QStringLiteral("verified"));
    EXPECT_EQ(entryOf(report, QStringLiteral("TS0004"))[QStringLiteral("result")],
              QStringLiteral("verified"));
    const QJsonObject left = entryOf(report, QStringLiteral("TS0002"));
    EXPECT_EQ(left[QStringLiteral("result")], QStringLiteral("failed"));
    EXPECT_EQ(left[QStringLiteral("cause")], QStringLiteral("device_left"));
    const QJsonObject wrong = entryOf(report, QStringLiteral("TS0003"));
    EXPECT_EQ(wrong[QStringLiteral("result")], QStringLiteral("failed"));
    EXPECT_EQ(wrong[QStringLiteral("cause")], QStringLiteral("verify_mismatch"));
    // The sixth block written holds the image's sixth page.
    EXPECT_EQ(wrong[QStringLiteral("first_difference")].toString(),
              hexAddress(FLASH_START + 5 * PAGE + 17));
    // The sound devices sit on the first and last ports, with the two failing ones between them,
    // so a failure that stopped the run or spread to a neighbour would show here.
    EXPECT_TRUE(holds_update(first, image));
    EXPECT_TRUE(holds_update(fourth, image));
    EXPECT_FALSE(holds_update(corrupt, image));
    // The padding between the columns is part of the match, so a change to the layout of the text
    // has to be made here as well.
    EXPECT_EQ(linesWith(output, "TS0002           1-2      failed: The device left the USB bus"),
              1u)
        << output;
    EXPECT_EQ(
        linesWith(output,
                  "TS0003           1-3      failed: The firmware read back differs from the file"),
        1u)
        << output;
}

// Written without an error, but the device stalls every upload: not verified, which is not a
// failure, and the run says so in its own status.
TEST_F(Batch, ADeviceThatCannotBeReadBackIsWrittenButNotVerified) {
    sim::dfuse_device& sound = bus.plug<sim::dfuse_device>("1-1", station("TS0001"));
    sim::dfuse_device& closed = bus.plug<sim::dfuse_device>("1-2", station("TS0002"));
    // With no count given, the stall doesn't wear off after some uploads, so trying again can't
    // turn the result into a verified one.
    closed.inject({sim::dfu_upload, sim::fault_effect::stall, 0, std::nullopt, 0});

    EXPECT_EQ(run(options(imagePath)), BATCH_SOME_UNVERIFIED) << output;

    EXPECT_TRUE(holds_update(sound, image));
    EXPECT_TRUE(holds_update(closed, image));
    const QJsonObject entry = entryOf(readReport(reportPath), QStringLiteral("TS0002"));
    EXPECT_EQ(entry[QStringLiteral("result")], QStringLiteral("unverified"));
    EXPECT_FALSE(entry[QStringLiteral("cause")].toString().isEmpty());
    EXPECT_EQ(linesWith(output, "TS0002           1-2      unverified: Written, but it could not "
                                "be read back to verify it."),
              1u)
        << output;
}

TEST_F(Batch, AFileThatIsNotWrittenReachesNoDevice) {
    sim::dfuse_device& device = bus.plug<sim::dfuse_device>("1-1", station("TS0001"));
    struct case_row {
        const char* name;
        bytes content;
        bool force;
        int status;
    };
    // 0x7C000 is 507904 bytes, the largest image that fits, so one byte more is refused with and
    // without force. The raw image is merely doubtful: it is refused here and written by the
    // forced run after the loop.
    const case_row cases[] = {
        {"too-large.bin", firmware_image(0x7C000 + 1), false, BATCH_FILE_REFUSED},
        // --force writes doubtful files only.
        {"too-large-forced.bin", firmware_image(0x7C000 + 1), true, BATCH_FILE_REFUSED},
        {"not-firmware.bin", raw_image(IMAGE_SIZE), false, BATCH_FILE_REFUSED},
    };
    // Not a JSON report, just a marker: any write to the report by a refused run would replace it.
    write_file(reportPath, {'o', 'l', 'd'});
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = files.path(row.name);
        write_file(path, row.content);
        BatchOptions batch = options(path);
        batch.force = row.force;
        EXPECT_EQ(run(batch), row.status) << output;
        // The device stays plugged in through all the rows and its count starts at zero, so zero
        // here also covers the rows before.
        EXPECT_EQ(device.requests_seen(), 0u);
        // The report of an earlier run stays: this one never started.
        EXPECT_EQ(readText(reportPath), "old");
    }
    // Uses the file that the last row of the loop left on disk, so that row has to stay, under
    // this name. The same bytes, refused a moment ago, are now written because of force alone.
    BatchOptions forced = options(files.path("not-firmware.bin"));
    forced.force = true;
    EXPECT_EQ(run(forced), BATCH_ALL_VERIFIED) << output;
    EXPECT_TRUE(holds_update(device, raw_image(IMAGE_SIZE)));
}

TEST_F(Batch, NamedDevicesOnlyAndAMissingOneIsAFailure) {
    sim::dfuse_device& named = bus.plug<sim::dfuse_device>("1-1", station("TS0001"));
    sim::dfuse_device& byPort = bus.plug<sim::dfuse_device>("1-2", station("TS0002"));
    sim::dfuse_device& other = bus.plug<sim::dfuse_device>("1-3", station("TS0003"));
    BatchOptions batch = options(imagePath);
    // Serials and port paths add up: a device is chosen if either list names it. TS0009 is not on
    // the bus, and TS0003 is on the bus but in neither list.
    batch.serials = QStringList{QStringLiteral("TS0001"), QStringLiteral("TS0009")};
    batch.paths = QStringList{QStringLiteral("1-2")};

    // The missing device alone decides the status, although both devices that were found are
    // updated.
    EXPECT_EQ(run(batch), BATCH_SOME_FAILED) << output;

    EXPECT_TRUE(holds_update(named, image));
    EXPECT_TRUE(holds_update(byPort, image));
    EXPECT_TRUE(memory_untouched(other));
    const QJsonObject missing = entryOf(readReport(reportPath), QStringLiteral("TS0009"));
    EXPECT_EQ(missing[QStringLiteral("result")], QStringLiteral("failed"));
    EXPECT_EQ(missing[QStringLiteral("cause")], QStringLiteral("no_device"));
}

TEST_F(Batch, WaitingForMoreDevicesThanComeEndsWithoutWriting) {
    sim::dfuse_device& device = bus.plug<sim::dfuse_device>("1-1", station("TS0001"));
    BatchOptions batch = options(imagePath);
    batch.waitFor = 2;
    batch.timeoutSeconds = 1;

    EXPECT_EQ(run(batch), BATCH_NO_DEVICE) << output;
    // The one device present is left alone too: nothing is written until the full number has come.
    EXPECT_TRUE(memory_untouched(device));
    EXPECT_EQ(linesWith(output, "1 of the 2 TolvekStations asked for were there after 1 s"), 1u)
        << output;
}

TEST_F(Batch, WatchUpdatesEachPlugInOnceUntilInterrupted) {
    sim::dfuse_device& first = bus.plug<sim::dfuse_device>("1-1", station("TS0001"));
    BatchOptions batch = options(imagePath);
    batch.watch = true;
    std::future<int> running = runInBackground(batch);
    ASSERT_TRUE(awaitOutput("  TS0001           1-1      verified"));
    // Taken after the verdict, when the update and its read-back have ended, so any later request
    // to this device would mean that the watch had taken it up again.
    const uint32_t firstRequests = first.requests_seen();

    // A device plugged in later is updated; by the time it is, the watch has looked at the bus
    // again and left the first one alone.
    sim::dfuse_device& second = bus.plug<sim::dfuse_device>("1-2", station("TS0002"));
    ASSERT_TRUE(awaitOutput("  TS0002           1-2      verified"));
    EXPECT_EQ(first.requests_seen(), firstRequests);
    EXPECT_EQ(linesWith(readText(outputPath), "  TS0001           1-1      verified"), 1u);

    // Plugged in again, it is a new plug-in.
    bus.reenumerate(first);
    ASSERT_TRUE(awaitOutput("  TS0001           1-1      verified", 2));

    // The watch has no end of its own, so the signal is what lets finish return. It must come
    // while the run is still going and handles it; by default SIGINT would end the test program.
    std::raise(SIGINT);
    EXPECT_EQ(finish(running), BATCH_ALL_VERIFIED) << output;
    EXPECT_TRUE(holds_update(first, image));
    EXPECT_TRUE(holds_update(second, image));
    const QJsonObject report = readReport(reportPath);
    // One entry for each plug-in, not for each device: TS0001 twice and TS0002 once.
    EXPECT_EQ(report[QStringLiteral("devices")].toArray().size(), 3);
    EXPECT_TRUE(report[QStringLiteral("interrupted")].toBool());
}

TEST_F(Batch, CtrlCDuringAnUpdateLetsItFinishAndTheReportSaysSo) {
    sim::dfuse_device& device = bus.plug<sim::dfuse_device>("1-1", station("TS0001"));
    // At the engine's first wait for the device, on its thread, which goes on only once the run
    // has said that it waits for the update.
    clock.after_sleeps(1, [this] {
        std::raise(SIGINT);
        // Holding the engine's thread here keeps the update unfinished until the message is out.
        // Otherwise the update could end first and the run would have nothing to wait for.
        EXPECT_TRUE(awaitOutput("Interrupted: waiting for the 1 running updates to end"));
    });

    // The run can stay on the test's own thread, because the signal is raised from the engine's
    // thread through the hook above.
    EXPECT_EQ(run(options(imagePath)), BATCH_ALL_VERIFIED) << output;

    EXPECT_TRUE(holds_update(device, image));
    EXPECT_EQ(linesWith(output, "Interrupted: waiting for the 1 running updates to end"), 1u)
        << output;
    const QJsonObject report = readReport(reportPath);
    // An interrupt marks the run, not the device: the flag is set while the entry still says
    // verified and the status is that of a full success.
    EXPECT_TRUE(report[QStringLiteral("interrupted")].toBool());
    EXPECT_EQ(entryOf(report, QStringLiteral("TS0001"))[QStringLiteral("result")],
              QStringLiteral("verified"));
}

} // namespace
