// SPDX-License-Identifier: MIT
// The checks the window makes around an update, driven as a user drives them with the real
// controller and engine against simulated TolvekStations: files refused or questioned before
// Start, Start without a device, the read-back after the update, several devices and what the
// controller refuses while it reads an update back.
#include "app/window_fixture.h"
#include "sim/unprivileged_thread.h"

#include <sys/stat.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Three data blocks of the image, then the success flag's block.
constexpr uint32_t SMALL_IMAGE = 5000;
constexpr uint32_t FLAG_BLOCK = 4;

class Checks : public window_fixture {
  protected:
    void SetUp() override {
        window_fixture::SetUp();
        stopPolling();
    }

    bool startEnabled() { return item("updateButton")->isEnabled(); }

    static size_t changesOfMemory(const sim::dfuse_device& device) {
        const std::vector<sim::dfuse_op> log = device.dfuse_log();
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), changes_memory));
    }
};

// Each file is refused as soon as it is chosen, so Start is never offered and no engine call
// happens; the largest image that fits is taken.
TEST_F(Checks, RefusesAFileThatCanNeverBeWrittenWithoutAnEngineCall) {
    struct file_row {
        const char* what;
        void (*make)(const std::string& path);
        bool unprivileged;
        const char* reason; // empty: the file is writable
    };
    const file_row rows[] = {
        {"empty", [](const std::string& p) { write_file(p, {}); }, false, "is empty"},
        {"one byte too large",
         [](const std::string& p) { write_file(p, firmware_image(FLAG_OFFSET + 1)); }, false,
         "too large for the TolvekStation PRO: 507905 bytes"},
        {"unreadable",
         [](const std::string& p) {
             write_file(p, firmware_image(SMALL_IMAGE));
             ASSERT_EQ(chmod(p.c_str(), 0), 0);
         },
         true, "cannot be read"},
        {"a folder",
         [](const std::string& p) { ASSERT_TRUE(QDir().mkpath(QString::fromStdString(p))); }, false,
         "is a folder"},
        {"gone", [](const std::string&) {}, false, "is no longer there"},
        // The engine refuses to write a DfuSe file raw: it names its own addresses.
        {"a DfuSe file",
         [](const std::string& p) {
             write_file(p, with_suffix(concat({'D', 'f', 'u', 'S', 'e', 1}, raw_image(600))));
         },
         false, "is a DfuSe file"},
        {"a DfuSe suffix on a raw image",
         [](const std::string& p) { write_file(p, with_suffix(firmware_image(SMALL_IMAGE))); },
         false, "is a DfuSe file"},
        {"as large as fits",
         [](const std::string& p) { write_file(p, firmware_image(FLAG_OFFSET)); }, false, ""},
    };
    const sim::dfuse_device& device = plug(fast_tolvekstation());
    int file = 0;
    for (const file_row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = files.path("file" + std::to_string(++file) + ".bin");
        row.make(path);
        const uint32_t requests = device.requests_seen();
        {
            std::optional<sim::unprivileged_thread> user;
            if (row.unprivileged)
                user.emplace();
            chooseFile(path);
        }
        const bool refused = row.reason[0] != '\0';
        EXPECT_EQ(windowProperty("firmwareSelected").toBool(), !refused);
        EXPECT_EQ(text("updateButton"),
                  QString::fromLatin1(refused ? "Locate firmware.bin" : "Start Firmware Update"));
        EXPECT_EQ(visible("fileCheck"), refused);
        if (refused) {
            EXPECT_TRUE(text("fileCheckText").contains(QLatin1String(row.reason)))
                << text("fileCheckText").toStdString();
        }
        EXPECT_EQ(device.requests_seen(), requests);
        if (file == 2)
            screenshot(QStringLiteral("file-refused"));
    }
}

// The file can be written, but the window says why it may not be firmware for the device and
// offers Start only once the user has said to write it anyway.
TEST_F(Checks, AFileThatDoesNotLookLikeFirmwareIsWrittenOnlyOnceConfirmed) {
    struct doubt_row {
        const char* what;
        bytes file;
        bytes written; // what the device must hold afterwards
        const char* doubt;
    };
    suffix_fields plainDfu;
    plainDfu.bcdDFU = 0x0100;
    const doubt_row rows[] = {
        {"no vector table", raw_image(SMALL_IMAGE), raw_image(SMALL_IMAGE),
         "Its first word, 0x18110A03, is not a stack pointer inside the device's RAM "
         "(0x20000000 to 0x20018000).\nIts second word, 0x342D261F, is not a reset address"},
        {"a DFU suffix", with_suffix(firmware_image(SMALL_IMAGE), plainDfu),
         firmware_image(SMALL_IMAGE), "It ends in a DFU suffix."},
    };
    for (const doubt_row& row : rows) {
        SCOPED_TRACE(row.what);
        sim::dfuse_device& device = plug(fast_tolvekstation());
        chooseFile(stored(row.file, "doubtful.bin"));
        expectState(FILE_CHOSEN);
        EXPECT_TRUE(visible("fileCheck"));
        EXPECT_TRUE(text("fileCheckText").contains(QLatin1String(row.doubt)))
            << text("fileCheckText").toStdString();
        EXPECT_FALSE(startEnabled());
        if (row.written == raw_image(SMALL_IMAGE))
            screenshot(QStringLiteral("file-doubtful"));

        click("updateButton");
        expectState(FILE_CHOSEN);
        EXPECT_TRUE(memory_untouched(device));

        click("confirmWarning");
        EXPECT_TRUE(startEnabled());
        runUpdate();
        expectState(COMPLETE);
        EXPECT_TRUE(holds_update(device, row.written));
        click("updateButton"); // Reset
    }
}

TEST_F(Checks, StartWithNoDeviceAsksForItAndStartsOnceOneIsDetected) {
    updater.checkForDevice();
    const bytes image = firmware_image(SMALL_IMAGE);
    chooseFile(stored(image, "firmware.bin"));

    click("updateButton");

    expectState(FILE_CHOSEN);
    EXPECT_FALSE(updater.busy());
    EXPECT_TRUE(visible("startPrompt"));
    EXPECT_TRUE(text("startPrompt").startsWith(QLatin1String("Connect the TolvekStation PRO")));
    screenshot(QStringLiteral("start-without-device"));

    sim::dfuse_device& device = plug(fast_tolvekstation());
    EXPECT_FALSE(visible("startPrompt"));
    runUpdate();
    expectState(COMPLETE);
    EXPECT_TRUE(holds_update(device, image));
}

// The read-back runs after every update that the engine reports as a success; its uploads go into
// a private folder under the temporary directory, which is empty again afterwards.
TEST_F(Checks, ReadsTheUpdateBackAndSaysWhetherTheDeviceHoldsIt) {
    struct read_back_row {
        const char* what;
        void (*shape)(sim::dfuse_config&);
        const char* readBack;
        const char* shown; // the read-back line, or the first differing address of a mismatch
    };
    const read_back_row rows[] = {
        {"a good device", [](sim::dfuse_config&) {}, "verified", "Verified: the device holds"},
        {"a block stored wrong",
         [](sim::dfuse_config& c) {
             c.corrupted_data_block = 2;
             c.corrupted_byte_offset = 17;
         },
         "mismatch", "0x08000811"},
        {"a wrong success flag",
         [](sim::dfuse_config& c) {
             c.corrupted_data_block = FLAG_BLOCK;
             c.corrupted_byte_offset = 1;
         },
         "mismatch", "0x0807C001"},
        {"uploads refused",
         [](sim::dfuse_config& c) {
             c.read_protected = {{FLASH_START, 0x80000}};
         },
         "unverified", "The update could not be verified"},
    };
    const QString temporary = QString::fromStdString(files.path("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    qputenv("TMPDIR", temporary.toLocal8Bit());
    const bytes image = firmware_image(SMALL_IMAGE);
    for (const read_back_row& row : rows) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = fast_tolvekstation();
        row.shape(config);
        sim::dfuse_device& device = plug(config);
        chooseFile(stored(image, "firmware.bin"));

        runUpdate();

        const bool mismatch = std::string(row.readBack) == "mismatch";
        EXPECT_EQ(updater.info()->readBack(), QString::fromLatin1(row.readBack));
        EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
        if (mismatch) {
            expectState(FAILED);
            // The address once, in the failure text; the headline says what it means.
            EXPECT_EQ(
                text("failureHeadline"),
                QStringLiteral("The firmware read back from the device differs from the file."));
            EXPECT_TRUE(text("failureAdvice").startsWith(QLatin1String("Do not power-cycle")));
            EXPECT_EQ(text("failureLabel"),
                      QStringLiteral("Firmware verification failed at address ") +
                          QLatin1String(row.shown));
            EXPECT_EQ(text("deviceStatus"), text("failureLabel"));
            if (device.flash()[FLAG_OFFSET + 1] == FLAG_BYTES[1])
                screenshot(QStringLiteral("read-back-mismatch"));
            // The fault has passed: Try Again writes the file once more and it is verified.
            device.clear_faults();
            updater.checkForDevice();
            runUpdate();
        } else {
            EXPECT_TRUE(text("readBackLabel").startsWith(QLatin1String(row.shown)))
                << text("readBackLabel").toStdString();
            screenshot(QStringLiteral("read-back-%1").arg(QLatin1String(row.readBack)));
        }
        expectState(COMPLETE);
        EXPECT_TRUE(holds_update(device, image));
        click("updateButton"); // Reset
    }
    qunsetenv("TMPDIR");
}

// Two TolvekStations: the status line counts them, the picker names them and only the picked one
// is written.
TEST_F(Checks, WithTwoDevicesOnlyThePickedOneIsWritten) {
    sim::dfuse_config firstConfig = fast_tolvekstation();
    sim::dfuse_config secondConfig = fast_tolvekstation();
    secondConfig.serial_number = "TS0002";
    const sim::dfuse_device& first = bus.plug<sim::dfuse_device>("1-5", firstConfig);
    sim::dfuse_device& second = bus.plug<sim::dfuse_device>("1-6", secondConfig);
    updater.checkForDevice();
    EXPECT_EQ(text("deviceStatus"),
              QStringLiteral("DFU Device: 2 TolvekStation PRO devices detected"));
    ASSERT_TRUE(visible("devicePicker"));
    QQuickItem* picker = item("devicePicker");
    EXPECT_EQ(picker->property("count").toInt(), 2);
    EXPECT_EQ(picker->property("displayText").toString(), QStringLiteral("Serial number TS0001"));

    picker->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 1));
    EXPECT_EQ(updater.info()->chosenDevice(), 1);
    const bytes image = firmware_image(SMALL_IMAGE);
    chooseFile(stored(image, "firmware.bin"));
    screenshot(QStringLiteral("two-devices"));
    runUpdate();

    expectState(COMPLETE);
    EXPECT_EQ(updater.info()->readBack(), QStringLiteral("verified"));
    EXPECT_TRUE(holds_update(second, image));
    EXPECT_TRUE(memory_untouched(first));
}

// While the update is read back, the window offers nothing that would start an engine call, the
// controller refuses every action that would, and the window stays open. The device holds the
// read-back's first upload unanswered until the engine gives up on it, and the update ends
// unverified.
TEST_F(Checks, WhileTheUpdateIsReadBackNothingStartsAndTheWindowStaysOpen) {
    sim::dfuse_device& device = plug(fast_tolvekstation());
    device.inject({sim::dfu_upload, sim::fault_effect::no_answer, 0, 1, 0});
    const bytes image = firmware_image(SMALL_IMAGE);
    const QString other =
        QUrl::fromLocalFile(QString::fromStdString(stored(image, "other.bin"))).toString();
    chooseFile(stored(image, "firmware.bin"));
    click("updateButton");
    ASSERT_TRUE(waitFor([this] { return updater.windowState() == DFUUpdater::ReadingBack; },
                        UPDATE_TIMEOUT_MS));
    const size_t memoryChanges = changesOfMemory(device);

    expectState(READING_BACK);
    EXPECT_FALSE(item("eraseSwitch")->isEnabled());
    screenshot(QStringLiteral("reading-back"));
    updater.start();
    updater.chooseFile(other);
    updater.reset();
    expectState(READING_BACK);
    EXPECT_EQ(text("fileInfo"), QStringLiteral("firmware.bin (5000 bytes)"));
    win->close();
    EXPECT_TRUE(win->isVisible()) << "closed while the update is read back";
    EXPECT_TRUE(visible("closeWarning"));

    EXPECT_TRUE(waitForUpdateEnd());
    expectState(COMPLETE);
    EXPECT_EQ(updater.info()->readBack(), QStringLiteral("unverified"));
    EXPECT_EQ(changesOfMemory(device), memoryChanges);
    EXPECT_FALSE(visible("closeWarning"));
    win->close();
    EXPECT_FALSE(win->isVisible());
}

} // namespace
