// SPDX-License-Identifier: MIT
// The argument vectors that the controller hands to the engine, byte for byte: every engine entry
// is wrapped at link time, so each call's vector is recorded before the real engine runs it
// against simulated TolvekStations.
#include "controller_fixture.h"
#include "engine/engine_context.h"
#include "local_encoding.h"

#include <QByteArray>
#include <QDir>
#include <QTextCodec>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Records the argument vector and file argument of each engine call the application makes, then
// lets the real engine run it against simulated devices. The wrapper copies a call into a shared,
// mutex-guarded list before passing it on. The tests drive the updater, take the list and compare
// it with vectors built here from fixed tables. Taking the list also empties it, so a test takes
// it once after detecting its devices, to drop those calls, and again after the steps it checks.
struct recorded_call {
    std::vector<std::string> argv;
    std::string file; // "(none)" without a file argument
};

// Held for every access to calls, so recording and taking may happen on different threads.
std::mutex calls_mutex;
std::vector<recorded_call> calls;

// Copies each argument into a string of its own, so the record stays as it was even if the engine
// later changes argv or its caller frees it.
void record(int32_t argc, char** argv, const char* file) {
    recorded_call call{{}, file ? file : "(none)"};
    for (int32_t i = 0; i < argc; ++i)
        call.argv.emplace_back(argv[i]);
    const std::lock_guard<std::mutex> lock(calls_mutex);
    calls.push_back(std::move(call));
}

// Leaves an empty list behind: a second take returns only what was recorded since the first.
std::vector<recorded_call> takeCalls() {
    const std::lock_guard<std::mutex> lock(calls_mutex);
    return std::exchange(calls, {});
}

} // namespace

// The linker sends the application's engine calls (by the entry's mangled name) here, and the real
// entry by the name below.
extern "C" {
// The names spell out the parameter types, so a changed signature of the entry needs new names
// here and in the linker's wrap option. extern "C" keeps the compiler from mangling them a second
// time.
int32_t __real__Z10dfumain_onR14engine_contextiPPcPKc(engine_context& ctx, int32_t argc,
                                                      char** argv, const char* file);
int32_t __wrap__Z10dfumain_onR14engine_contextiPPcPKc(engine_context& ctx, int32_t argc,
                                                      char** argv, const char* file) {
    // Recorded before the engine runs, so a call that fails is in the list too.
    record(argc, argv, file);
    return __real__Z10dfumain_onR14engine_contextiPPcPKc(ctx, argc, argv, file);
}
}

namespace {

using strings = std::vector<std::string>;

// True once the device's log holds at least one leave operation; an empty log gives false.
bool left(const sim::dfuse_device& device) {
    const std::vector<sim::dfuse_op> log = device.dfuse_log();
    return std::any_of(log.begin(), log.end(), [](const sim::dfuse_op& op) {
        return op.kind == sim::dfuse_op_kind::leave;
    });
}

const strings RESTART = {"zimflash", "-a", "0", "--dfuse-address", "0x08000000", "-L"};
const strings ERASE = {
    "zimflash", "-a", "0", "-d", "0483:df11", "--dfuse-address", "0x08000000:mass-erase:force"};

// The options that pick a device come straight after the program name: {"-S", "TS0002"} gives
// zimflash -S TS0002 -a 0 and so on. The empty default gives the vector for a single device.
strings updateVector(const std::string& path, const strings& device = {}) {
    strings vector = {"zimflash"};
    vector.insert(vector.end(), device.begin(), device.end());
    const strings rest = {
        "-a", "0", "-d", "0483:df11", "--dfuse-address", "0x08000000:492000:reverse-erase",
        "-D", path};
    vector.insert(vector.end(), rest.begin(), rest.end());
    return vector;
}

strings uploadVector(const strings& device, const std::string& range, const std::string& file) {
    strings vector = {"zimflash"};
    vector.insert(vector.end(), device.begin(), device.end());
    const strings rest = {"-a", "0", "-d", "0483:df11", "--dfuse-address", range, "-U", file};
    vector.insert(vector.end(), rest.begin(), rest.end());
    return vector;
}

class Vectors : public controller_fixture {
  protected:
    void SetUp() override {
        controller_fixture::SetUp();
        // The timer stops before the list is emptied, so no poll can slip a call of its own in
        // among those a test counts.
        pollTimer()->stop();
        takeCalls();
    }

    sim::dfuse_device& plugAt(const std::string& port, const std::string& serial) {
        sim::dfuse_config config = fast_tolvekstation();
        config.serial_number = serial;
        return bus.plug<sim::dfuse_device>(port, config);
    }

    // The two uploads of the read-back, each into its own new file in one private folder.
    void expectReadBack(const std::vector<recorded_call>& readBack, const strings& device,
                        uint32_t imageSize) {
        // The lines below index both calls, so a wrong count must end this helper here.
        ASSERT_EQ(readBack.size(), 2u);
        // The names of the new files can't be known beforehand, so they are taken from the end of
        // each vector and put into the expected one. An image of 5000 bytes gives the range
        // 0x08000000:5000.
        const std::string& imageFile = readBack[0].argv.back();
        const std::string& flagFile = readBack[1].argv.back();
        EXPECT_EQ(readBack[0].argv,
                  uploadVector(device, "0x08000000:" + std::to_string(imageSize), imageFile));
        EXPECT_EQ(readBack[1].argv, uploadVector(device, "0x0807c000:4", flagFile));
        EXPECT_EQ(readBack[0].file, "(none)");
        const QString folder = QFileInfo(QString::fromStdString(imageFile)).path();
        EXPECT_EQ(QFileInfo(QString::fromStdString(flagFile)).path(), folder);
        // The folder must already be gone, so call this only after the update has ended.
        EXPECT_FALSE(QFileInfo::exists(folder)) << "the read-back's folder stayed";
    }
};

// With one device the restart and erase vectors are exactly the fixed tables.
TEST_F(Vectors, RestartAndEraseWithOneDevice) {
    plugAt("1-1", "TS0001");
    updater.checkForDevice();
    // Drops the calls that looking for the device made.
    takeCalls();

    updater.restartDevice();
    updater.eraseAllMemory();

    const std::vector<recorded_call> recorded = takeCalls();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].argv, RESTART);
    EXPECT_EQ(recorded[0].file, "(none)");
    EXPECT_EQ(recorded[1].argv, ERASE);
}

// A path outside ASCII reaches the engine in the local 8-bit encoding, inside the vector and as
// the file argument; the read-back follows with its own two calls.
TEST_F(Vectors, UpdateWithANonAsciiPathInTheLocalEncodingThenTheReadBack) {
    const local_encoding encoding("ISO-8859-1");
    const QString directory = QString::fromStdString(files.path("")) + QStringLiteral("Prüfung");
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString path = directory + QStringLiteral("/größer.bin");
    const QByteArray pathBytes = QTextCodec::codecForName("ISO-8859-1")->fromUnicode(path);
    // In Latin-1 ü is the single byte FC, which valid UTF-8 never contains, so a path in UTF-8
    // would stop the test here.
    ASSERT_TRUE(pathBytes.contains('\xFC')) << "not Latin-1";
    // The file gets its name in the same bytes that the engine is expected to receive.
    write_file(pathBytes.toStdString(), raw_image(5000));
    plugAt("1-1", "TS0001");
    updater.checkForDevice();
    takeCalls();

    const completion done = update(QUrl::fromLocalFile(path).toString(), false);

    ASSERT_TRUE(done.arrived);
    EXPECT_EQ(done.result, 0) << done.engineError.toStdString();
    const std::vector<recorded_call> recorded = takeCalls();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].argv, updateVector(pathBytes.toStdString()));
    EXPECT_EQ(recorded[0].file, pathBytes.toStdString());
    expectReadBack({recorded[1], recorded[2]}, {}, 5000);
}

// With two devices every call for the picked one names it: by serial number, or by bus path when
// the serials are equal. The poll after them sees both devices again.
TEST_F(Vectors, SeveralDevicesAreNamedInEveryCallForThePickedOne) {
    struct case_row {
        const char* what;
        std::string secondSerial;
        strings device;
        QStringList labels;
    };
    const case_row rows[] = {
        {"different serials",
         "TS0002",
         {"-S", "TS0002"},
         {QStringLiteral("Serial number TS0001"), QStringLiteral("Serial number TS0002")}},
        {"equal serials",
         "TS0001",
         {"-p", "1-4"},
         {QStringLiteral("At USB port 1-3"), QStringLiteral("At USB port 1-4")}},
    };
    const std::string path = stored(raw_image(5000), "firmware.bin");
    // Counts on across the rows: the first row uses ports 1-1 and 1-2, the second 1-3 and 1-4,
    // which is why the second row expects -p 1-4.
    int port = 0;
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.what);
        sim::dfuse_device& first = plugAt("1-" + std::to_string(++port), "TS0001");
        sim::dfuse_device& second = plugAt("1-" + std::to_string(++port), row.secondSerial);
        updater.checkForDevice();
        EXPECT_EQ(updater.deviceStatus(),
                  QStringLiteral("DFU Device: 2 TolvekStation PRO devices detected"));
        EXPECT_EQ(updater.info()->deviceLabels(), row.labels);
        // Index 1 is the second label, and so the second device.
        updater.info()->chooseDevice(1);
        takeCalls();

        const completion done = update(QString::fromStdString(path), false);
        // Looked at before the erase, which wipes the image again.
        const bool written = holds_update(second, raw_image(5000));
        updater.eraseAllMemory();
        updater.checkForDevice();
        // Read before the restart, which makes the second device leave.
        const QString statusAfter = updater.deviceStatus();
        updater.restartDevice();

        ASSERT_TRUE(done.arrived);
        EXPECT_EQ(done.result, 0) << done.engineError.toStdString();
        const std::vector<recorded_call> recorded = takeCalls();
        // One update, two uploads of the read-back, one erase, one poll and one restart, in that
        // order.
        ASSERT_EQ(recorded.size(), 6u);
        EXPECT_EQ(recorded[0].argv, updateVector(path, row.device));
        expectReadBack({recorded[1], recorded[2]}, row.device, 5000);
        strings erase = ERASE;
        // Position 1 is just behind the program name, where the other vectors have these options
        // too.
        erase.insert(erase.begin() + 1, row.device.begin(), row.device.end());
        EXPECT_EQ(recorded[3].argv, erase);
        EXPECT_EQ(recorded[4].argv, (strings{"zimflash", "-d", "0483:df11", "-l", "-q"}));
        EXPECT_EQ(statusAfter, QStringLiteral("DFU Device: 2 TolvekStation PRO devices detected"));
        strings restart = RESTART;
        restart.insert(restart.begin() + 1, row.device.begin(), row.device.end());
        EXPECT_EQ(recorded[5].argv, restart);
        EXPECT_TRUE(memory_untouched(first));
        EXPECT_TRUE(written);
        EXPECT_FALSE(left(first));
        EXPECT_TRUE(left(second));
        // The second device has already left with the restart. With the first gone as well, the
        // next row again finds just the two it plugs.
        bus.unplug(first);
    }
}

} // namespace
