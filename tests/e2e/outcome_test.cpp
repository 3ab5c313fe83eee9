// SPDX-License-Identifier: MIT
// How an update of the simulated TolvekStation ended, as the call's typed outcome says it: the
// status the program exits with, and the cause and address a caller acts on without reading the
// messages.
#include "engine/entry.h"
#include "sim/dfu_device.h"
#include "support/engine_call.h"
#include "tolvekstation_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Outcome = tolvekstation_fixture;

// Runs updates that succeed or fail in one chosen way and checks the status, cause and address of
// the typed outcome. For each table row the test reshapes a default device configuration, plugs
// the device, stores the image and calls the engine; a second test varies the number of devices
// instead. The outcome belongs to the latest call, so it is read before the next one. The image
// fills three pages and 100 bytes of a fourth, which leaves later blocks and pages to fail.
constexpr uint32_t IMAGE_SIZE = 3 * PAGE + 100;

struct outcome_row {
    const char* what;
    // A plain function pointer, so a row's lambda can't capture anything.
    void (*shape)(sim::dfuse_config&);
    const char* dfuse_string;
    uint32_t image_size; // 0: the file is missing
    int32_t status;
    engine_cause cause;
    // Empty means the outcome must carry no address; a reported one fails the row.
    std::optional<uint32_t> address;
};

// For rows that succeed or whose failure comes from the file or the arguments, so the loop can
// call shape without a null check.
void sound(sim::dfuse_config&) {}

} // namespace

TEST_F(Outcome, EachFailureNamesItsCauseBesideItsStatus) {
    // Four rows share STATUS_IO_ERROR and differ only in cause. A failure at data block 2 is
    // expected at FLASH_START + PAGE, as one page has been written before it. An image of
    // FLAG_OFFSET + 1 bytes from the flash start puts its last byte exactly at FLAG_OFFSET.
    const outcome_row rows[] = {
        {"success", sound, "0x08000000:reverse-erase", IMAGE_SIZE, STATUS_OK, engine_cause::none,
         std::nullopt},
        {"a refused block", [](sim::dfuse_config& c) { c.failing_data_block = 2; },
         "0x08000000:reverse-erase", IMAGE_SIZE, STATUS_IO_ERROR, engine_cause::write_refused,
         FLASH_START + PAGE},
        {"the device leaves", [](sim::dfuse_config& c) { c.leave_after_data_block = 2; },
         "0x08000000:reverse-erase", IMAGE_SIZE, STATUS_IO_ERROR, engine_cause::device_left,
         FLASH_START + PAGE},
        {"a refused erase", [](sim::dfuse_config& c) { c.failing_erase_page = 2; },
         "0x08000000:reverse-erase", IMAGE_SIZE, STATUS_IO_ERROR, engine_cause::erase_refused,
         std::nullopt},
        {"a block stored wrong", [](sim::dfuse_config& c) { c.corrupted_data_block = 1; },
         "0x08000000:reverse-erase:verify", IMAGE_SIZE, STATUS_IO_ERROR,
         engine_cause::verify_mismatch, std::nullopt},
        {"no upload to verify with",
         [](sim::dfuse_config& c) { c.attributes &= static_cast<uint8_t>(~sim::dfu_can_upload); },
         "0x08000000:verify", IMAGE_SIZE, STATUS_USAGE, engine_cause::upload_refused, std::nullopt},
        {"an image into the flag page", sound, "0x08000000", FLAG_OFFSET + 1, STATUS_DATA_ERROR,
         engine_cause::file_refused, std::nullopt},
        {"a missing file", sound, "0x08000000", 0, STATUS_NO_INPUT, engine_cause::file_unreadable,
         std::nullopt},
        {"a bad modifier", sound, "0x08000000:sideways", IMAGE_SIZE, STATUS_USAGE,
         engine_cause::usage, std::nullopt},
    };
    for (const outcome_row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new configuration per row keeps one row's fault out of the next.
        sim::dfuse_config config = sim::tolvekstation();
        row.shape(config);
        plug(config);
        // Named after the row, so the missing-file row can't pick up an image stored by an earlier
        // one.
        const std::string path = files.path(std::string(row.what) + ".bin");
        if (row.image_size > 0)
            write_file(path, raw_image(row.image_size));

        const engine_call_output call = call_engine(
            {"-a", "0", "-d", "0483:df11", "--dfuse-address", row.dfuse_string, "-D", path},
            path.c_str());

        const engine_result& result = last_engine_call_outcome().result;
        EXPECT_EQ(call.result, row.status) << call.err;
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.cause, row.cause);
        EXPECT_EQ(result.address, row.address);
    }
}

// Whether there is one device to work with is a cause of its own, whatever else the bus says.
TEST_F(Outcome, NoDeviceAndSeveralDevicesAreTheirOwnCauses) {
    // The file exists, so an unreadable file can't be the cause reported here.
    const std::string path = stored(raw_image(IMAGE_SIZE), "image.bin");
    const std::vector<std::string> arguments{
        "-a", "0", "-d", "0483:df11", "--dfuse-address", "0x08000000", "-D", path};

    // Nothing has been plugged yet.
    EXPECT_EQ(call_engine(arguments, path.c_str()).result, STATUS_IO_ERROR);
    EXPECT_EQ(last_engine_call_outcome().result.cause, engine_cause::no_device);

    // Both devices match the vendor and product given by -d, and no argument chooses between them.
    // The status is the same as with no device, so only the cause tells the two cases apart.
    bus.plug<sim::dfuse_device>("1-7", sim::tolvekstation());
    bus.plug<sim::dfuse_device>("1-8", sim::tolvekstation());
    EXPECT_EQ(call_engine(arguments, path.c_str()).result, STATUS_IO_ERROR);
    EXPECT_EQ(last_engine_call_outcome().result.cause, engine_cause::several_devices);
}
