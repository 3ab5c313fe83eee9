// SPDX-License-Identifier: MIT
// Whole engine calls against simulated DFU 1.1 devices: choosing and opening the device, the
// run-time detach, the status loop, the transfer size, plain download and upload, and failures.
#include "engine/engine_context.h"
#include "sim/bus.h"
#include "sim/dfu_device.h"
#include "support/engine_call.h"
#include "support/fake_clock.h"
#include "support/firmware_bytes.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

using sim::dfu_state;
using sim::dfu_status;

constexpr uint8_t DFU_DNLOAD = 1;
constexpr uint8_t DFU_UPLOAD = 2;
constexpr uint8_t DFU_CLRSTATUS = 4;
// Far more than any call here needs, so that a host looping for ever fails within a second or so,
// with the bus saying why.
constexpr uint32_t REQUEST_LIMIT = 2000;

// A device already in DFU mode and idle, with the IDs the tests below spell out as 1209:df11. Its
// 1024-byte transfer size decides the block counts: 3000 bytes go out as 1024, 1024 and 952,
// followed by an empty block.
sim::dfu_config plain_device() {
    sim::dfu_config config;
    config.vendor_id = 0x1209;
    config.dfu_product_id = 0xdf11;
    config.runtime_product_id = 0x7001;
    config.transfer_size = 1024;
    config.request_limit = REQUEST_LIMIT;
    return config;
}

// The same device before its detach: it shows the run-time product 0x7001 and answers as 0xdf11
// only once it has entered DFU mode.
sim::dfu_config runtime_device() {
    sim::dfu_config config = plain_device();
    config.initial_state = dfu_state::app_idle;
    return config;
}

// One transfer as seen on the wire. For a download the length is the number of bytes sent; for an
// upload it is the number asked for, which can be more than came back.
struct block {
    uint16_t number;
    size_t length;
    bool operator==(const block& other) const {
        return number == other.number && length == other.length;
    }
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints the blocks as
// pairs instead of raw bytes.
void PrintTo(const block& b, std::ostream* os) {
    *os << "{" << b.number << ", " << b.length << "}";
}

// Keeps class requests from host to interface (0x21) and so skips the status reads in between. The
// closing zero-length block is included, so the result is one longer than the number of data
// blocks.
std::vector<block> download_blocks(const sim::usb_device& device) {
    std::vector<block> blocks;
    for (const sim::log_entry& entry : device.control_requests())
        if (entry.setup.request_type == 0x21 && entry.setup.request == DFU_DNLOAD)
            blocks.push_back({entry.setup.value, entry.data.size()});
    return blocks;
}

// The upload requests as {block number, wLength}.
std::vector<block> upload_requests(const sim::usb_device& device) {
    std::vector<block> requests;
    for (const sim::log_entry& entry : device.control_requests())
        if (entry.setup.request_type == 0xa1 && entry.setup.request == DFU_UPLOAD)
            requests.push_back({entry.setup.value, entry.setup.length});
    return requests;
}

class RunSequence : public ::testing::Test {
  protected:
    sim::bus bus;
    fake_clock clock;
    temporary_directory files;

    // A new device on a new port, the previous one unplugged: one bus per test.
    sim::dfu_device& fresh_device(const sim::dfu_config& config) {
        // The old device has to go first: with two on the bus the engine would refuse to choose
        // between them.
        if (current_)
            bus.unplug(*current_);
        current_ = &bus.plug<sim::dfu_device>("1-" + std::to_string(++port_), config);
        engine_context& ctx = default_engine_context();
        // The match IDs live in the default context and outlast a call: a file's suffix can fill
        // them in, and a detach sets the run-time pair to 0x10000. Without this reset the next row
        // of a table would look for the previous row's device.
        ctx.match_vendor = ctx.match_product = ctx.match_vendor_dfu = ctx.match_product_dfu = -1;
        return *current_;
    }

    // Writes to the same path each time, so a second call replaces the first file. A test that
    // needs two files at once must name the other one itself.
    std::string firmware(const bytes& content) {
        const std::string path = files.path("firmware.bin");
        write_file(path, content);
        return path;
    }

    // Says why, also when a device's request limit stopped a host stuck in a loop.
    void TearDown() override { EXPECT_EQ(bus.handler_failures(), std::vector<std::string>()); }

  private:
    sim::dfu_device* current_ = nullptr;
    int port_ = 0;
};

TEST_F(RunSequence, DownloadLeavesExactlyThePayloadInMemory) {
    const bytes payload = raw_image(3000);
    // The suffix is cut off before sending, but a prefix counts as part of what is written. The
    // last row therefore expects the prefix and the payload in memory, not the payload alone.
    const bytes prefixed = concat(ti_stellaris_prefix(0, 8, 3000), payload);
    struct case_row {
        const char* what;
        bytes file;
        bytes sent;
    };
    // The suffix fields are given in the order device release, product, vendor, DFU version, so
    // the product comes before the vendor. 0xffff is the DFU wildcard that fits any device.
    const case_row cases[] = {
        {"raw image", payload, payload},
        {"suffix for any device", with_suffix(payload, {0xffff, 0xffff, 0xffff, 0x0100}), payload},
        {"suffix naming the device", with_suffix(payload, {0x0200, 0xdf11, 0x1209, 0x0100}),
         payload},
        {"prefix and suffix: the prefix is sent", with_suffix(prefixed, {0, 0xffff, 0xffff, 0x100}),
         prefixed},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfu_device& device = fresh_device(plain_device());

        const engine_call_output call = call_engine({"-D", firmware(row.file)});

        EXPECT_EQ(call.result, 0) << call.err;
        // Compares the whole memory, so a suffix sent along, or a missing tail of the last short
        // block, fails as well as a wrong byte.
        EXPECT_EQ(device.memory(), row.sent);
        EXPECT_TRUE(contains(call.out, "Download\t[=========================] 100%")) << call.out;
        EXPECT_TRUE(contains(call.out, "Done!\n"));
    }
}

TEST_F(RunSequence, AFileGivenToTheEntryIsTheOneDownloaded) {
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", plain_device());
    const std::string given = firmware(raw_image(700));
    const std::string other = files.path("other.bin");
    // Written directly, because firmware() would overwrite the file given to the entry. The sizes,
    // 700 and 300, show which of the two was sent.
    write_file(other, raw_image(300));

    const engine_call_output call = call_engine({"-l", "-D", other}, given.c_str());

    EXPECT_EQ(call.result, 0) << call.err;
    // rfind with position 0 tests for a prefix: the line naming the file must be the very first
    // output.
    EXPECT_EQ(call.out.rfind("File: " + given + "\n", 0), 0u) << call.out;
    EXPECT_EQ(device.memory(), raw_image(700));
}

TEST_F(RunSequence, AnUploadGoesToItsOwnFileEvenWithAFileGivenToTheEntry) {
    sim::dfu_config config = plain_device();
    config.memory = raw_image(100);
    bus.plug<sim::dfu_device>("1-1", config);
    // An existing file with other content: it must neither be taken for a download nor be
    // overwritten by the upload, which the last check reads back.
    const std::string given = firmware(raw_image(700));
    const std::string upload = files.path("upload.bin");

    const engine_call_output call = call_engine({"-U", upload}, given.c_str());

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_EQ(read_file_bytes(upload), raw_image(100));
    EXPECT_EQ(read_file_bytes(given), raw_image(700));
}

TEST_F(RunSequence, BlocksAreNumberedAndTheLastOneIsEmpty) {
    sim::dfu_config config = plain_device();
    config.transfer_size = 2048;
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(5000))});

    ASSERT_EQ(call.result, 0) << call.err;
    // 5000 is 2048 + 2048 + 904. The empty block that ends the download carries the next number,
    // 3, and does not start again at 0.
    const std::vector<block> expected = {{0, 2048}, {1, 2048}, {2, 904}, {3, 0}};
    EXPECT_EQ(download_blocks(device), expected);
}

TEST_F(RunSequence, AnEmptyPayloadSendsOnlyTheZeroLengthBlock) {
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", plain_device());

    const engine_call_output call =
        call_engine({"-D", firmware(with_suffix({}, {0xffff, 0xffff, 0xffff, 0x0100}))});

    // A standard device in dfuIDLE refuses a download that ends before it began.
    EXPECT_EQ(download_blocks(device), std::vector<block>({{0, 0}}));
    EXPECT_EQ(call.result, 74);
    EXPECT_EQ(call.err, "Error sending completion packet (LIBUSB_ERROR_PIPE)\n");
}

TEST_F(RunSequence, PollTimeoutsAreWaitedOnlyWhileTheDeviceIsBusy) {
    sim::dfu_config config = plain_device();
    // 0x012345 is 74565. Its three bytes differ, so a poll timeout put together in the wrong order
    // would give another number in the output and in the sleeps.
    config.poll_timeout_ms = 0x012345;
    // At 1024 bytes a block, 2048 bytes make two data blocks, and so four busy answers in all.
    config.busy_polls_per_block = 2;
    bus.plug<sim::dfu_device>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(2048)), "-vv"});

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.err, "Poll timeout 74565 ms\n")) << call.err;
    const std::vector<uint32_t> sleeps = clock.sleeps();
    EXPECT_FALSE(sleeps.empty());
    EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(),
                            [](uint32_t ms) { return ms == 0x012345 || ms == 1000; }));
    // The status step; two busy answers for each of the two blocks; manifestation: the poll
    // timeout and the extra second while manifesting, then the poll timeout of the final answer.
    constexpr uint32_t poll = 0x012345;
    const std::vector<uint32_t> expected = {poll, poll, poll, poll, poll, poll, 1000, poll};
    EXPECT_EQ(sleeps, expected);
}

// A device that answers busy without a poll timeout is still left the minimum interval between
// status requests, instead of being asked again at once.
TEST_F(RunSequence, ABusyDeviceWithoutAPollTimeoutIsPacedAllTheSame) {
    sim::dfu_config config = plain_device();
    config.poll_timeout_ms = 0;
    config.busy_polls_per_block = 3;
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(2048))});

    ASSERT_EQ(call.result, 0) << call.err;
    const std::vector<uint32_t> sleeps = clock.sleeps();
    // The empty closing block is taken off, as it brings no busy answers. Two data blocks with
    // three busy answers each must give six waits of 5 ms; waits of other lengths are not counted.
    const size_t data_blocks = download_blocks(device).size() - 1;
    EXPECT_EQ(static_cast<size_t>(std::count(sleeps.begin(), sleeps.end(), 5u)), 3 * data_blocks);
}

TEST_F(RunSequence, ManifestationWithResetCountsAsSuccess) {
    sim::dfu_config config = plain_device();
    // Such a device cannot return to idle by itself after manifestation. It stops in
    // dfuMANIFEST-WAIT-RESET, and the host has to reset the bus before the new firmware runs.
    config.attributes = sim::dfu_can_download; // not manifestation tolerant
    bus.plug<sim::dfu_device>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.out, "DFU state(8) = dfuMANIFEST-WAIT-RESET, status(0) = No error "
                                   "condition is present\n"
                                   "Resetting USB to switch back to runtime mode\nDone!\n"))
        << call.out;
}

TEST_F(RunSequence, ManifestationEndingInErrorIsAFailure) {
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", plain_device());
    // Status reads: one before the transfer, two for the only block, then manifestation's first,
    // which comes back short and so reads as dfuERROR.
    device.inject({sim::dfu_getstatus, sim::fault_effect::short_reply, 3, 1, 2});

    const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});

    EXPECT_EQ(call.result, 74);
    // The device itself reported neither 10 nor 14: they are the values a status record holds when
    // the reply is too short to decode. The check also shows that a failure after the last block
    // still fails the whole call.
    EXPECT_TRUE(contains(call.out, "DFU state(10) = dfuERROR, status(14) = "));
    EXPECT_FALSE(contains(call.out, "Done!"));
    EXPECT_TRUE(contains(call.err, "Firmware was not accepted: Something went wrong, but the "
                                   "device does not know what it was\n"))
        << call.err;
}

// A device whose check of the new firmware fails at the end of manifestation, and which still
// asks for the reset.
class rejecting_in_wait_reset : public sim::dfu_device {
  public:
    using sim::dfu_device::dfu_device;

  protected:
    // Lets the real state machine answer first and then changes only the status byte of the reply,
    // so the device still moves through its states as usual. The size check comes before the state
    // byte is read, because a stalled or shortened reply has no byte 4.
    sim::control_result class_request(const sim::setup_packet& setup,
                                      const sim::bytes& out_data) override {
        sim::control_result result = sim::dfu_device::class_request(setup, out_data);
        constexpr size_t status_byte = 0, state_byte = 4;
        if (setup.request == sim::dfu_getstatus.request && result.in_data.size() == 6 &&
            result.in_data[state_byte] == static_cast<uint8_t>(dfu_state::manifest_wait_reset))
            result.in_data[status_byte] = static_cast<uint8_t>(dfu_status::err_verify);
        return result;
    }
};

TEST_F(RunSequence, ARejectionWhileWaitingForTheResetIsAFailure) {
    sim::dfu_config config = plain_device();
    config.attributes = sim::dfu_can_download; // not manifestation tolerant
    // The device ends in the same state 8 as in the successful reset test above. Only the status,
    // 7 instead of 0, tells the two apart, so the engine has to look at it before it resets.
    rejecting_in_wait_reset& device = bus.plug<rejecting_in_wait_reset>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});

    EXPECT_EQ(call.result, 74);
    EXPECT_TRUE(contains(call.out, "DFU state(8) = dfuMANIFEST-WAIT-RESET, status(7) = "
                                   "Programmed memory failed verification\n"))
        << call.out;
    EXPECT_TRUE(
        contains(call.err, "Firmware was not accepted: Programmed memory failed verification\n"))
        << call.err;
    EXPECT_FALSE(contains(call.out, "Resetting USB")) << call.out;
    EXPECT_FALSE(contains(call.out, "Done!"));
    // A reset would take the device out of DFU mode; still being there shows that it can be
    // written again.
    EXPECT_TRUE(device.in_dfu_mode()) << "not reset into the rejected firmware";
}

TEST_F(RunSequence, UploadWritesTheMemoryToANewFileAndRefusesAnExistingOne) {
    sim::dfu_config config = plain_device();
    config.memory = raw_image(5000);
    bus.plug<sim::dfu_device>("1-1", config);
    const std::string path = files.path("upload.bin");

    // The expected size given with -Z equals what arrives, so no warning about the byte count
    // appears and the error output stays empty.
    const engine_call_output call = call_engine({"-U", path, "-Z", "5000"});

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_EQ(read_file_bytes(path), raw_image(5000));
    EXPECT_TRUE(contains(call.out, "Received a total of 5000 bytes\n"));
    EXPECT_EQ(call.err, "");

    // The same path again, now taken by the first upload. The call must end without touching the
    // file, which is why its content is compared once more.
    const engine_call_output again = call_engine({"-U", path});
    EXPECT_EQ(again.result, 73);
    EXPECT_EQ(again.err, "File exists: Cannot open file " + path + " for writing\n");
    EXPECT_EQ(read_file_bytes(path), raw_image(5000));
    EXPECT_EQ(call_engine({"-l"}).result, 1) << "the device was released";
}

TEST_F(RunSequence, UploadBlocksAreNumberedAndTheShortOneIsTheLast) {
    sim::dfu_config config = plain_device();
    config.memory = raw_image(2500);
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", config);
    const std::string path = files.path("upload.bin");

    const engine_call_output call = call_engine({"-U", path});

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_EQ(read_file_bytes(path), raw_image(2500));
    // 2500 is 1024 + 1024 + 452. The host asks for a full block each time, and the short answer to
    // the third request tells it to stop, so there is no request for block 3.
    const std::vector<block> expected = {{0, 1024}, {1, 1024}, {2, 1024}};
    EXPECT_EQ(upload_requests(device), expected) << "452 bytes came back for block 2";
}

TEST_F(RunSequence, UploadOfAnExactMultipleEndsOnTheEmptyBlock) {
    sim::dfu_config config = plain_device();
    // Two full blocks leave nothing to mark the end, so only the third request, answered with no
    // bytes, finishes the upload. The 2048 bytes received fall short of the 4096 announced with
    // -Z; that brings a warning but leaves the result at 0.
    config.memory = raw_image(2048);
    bus.plug<sim::dfu_device>("1-1", config);
    const std::string path = files.path("upload.bin");

    const engine_call_output call = call_engine({"-U", path, "-Z", "4096"});

    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(read_file_bytes(path), raw_image(2048));
    EXPECT_EQ(call.err, "Unexpected number of bytes uploaded from device\n");
}

TEST_F(RunSequence, AnUploadStopsBeforeItsBlockNumberWraps) {
    // 65536 requests: a finer timer slack makes each of them cheaper.
    prctl(PR_SET_TIMERSLACK, 1);
    constexpr size_t block_size = 8;
    // The block number travels in the 16-bit wValue: 0 to 65535 are 65536 different numbers, and
    // one more would be block 0 again.
    constexpr size_t most_blocks = 0x10000;
    sim::dfu_config config = plain_device();
    // The packet size has to shrink along with the transfer size, because the engine raises a
    // transfer size that is smaller than the packet size.
    config.max_packet_size0 = block_size;
    config.transfer_size = block_size;
    // 65537 blocks of 8 bytes, one more than can be numbered. Each request in reach is answered in
    // full, so the upload must end by its own limit.
    config.memory = raw_image(most_blocks * block_size + block_size); // no short block in reach
    // The usual limit would stop the host long before the last block number.
    config.request_limit = most_blocks + REQUEST_LIMIT;
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", config);
    const std::string path = files.path("upload.bin");

    const engine_call_output call = call_engine({"-U", path});

    EXPECT_EQ(call.result, 74);
    EXPECT_TRUE(contains(call.err, "Upload stopped after block 65535: the device has not ended "
                                   "it with a short block, and block numbers would wrap\n"))
        << call.err;
    // The 524288 bytes read before the stop stay in the file although the call fails.
    EXPECT_EQ(read_file_bytes(path).size(), most_blocks * block_size);
    EXPECT_EQ(device.control_requests().back().setup.value, 0xffff) << "no block 0 again";
}

TEST_F(RunSequence, RuntimeDeviceIsDetachedFoundAgainAndWritten) {
    // Both ways out of run-time mode: a device with the will-detach attribute leaves the bus by
    // itself after the request, the other one waits for the host to reset it.
    for (const bool will_detach : {false, true}) {
        SCOPED_TRACE(will_detach ? "detaches by itself" : "needs a reset");
        sim::dfu_config config = runtime_device();
        if (will_detach)
            config.attributes |= sim::dfu_will_detach;
        sim::dfu_device& device = fresh_device(config);
        const bytes payload = raw_image(1500);

        // Only the run-time ID is given. After the detach the device is 1209:df11, so the second
        // search must not go on looking for product 7001.
        const engine_call_output call = call_engine({"-d", "1209:7001", "-D", firmware(payload)});

        EXPECT_EQ(call.result, 0) << call.err;
        EXPECT_EQ(device.memory(), payload);
        EXPECT_TRUE(contains(call.out, will_detach ? "Device will detach and reattach...\n"
                                                   : "Resetting USB...\n"));
        EXPECT_TRUE(contains(call.out, "Opening DFU USB Device...\n"));
        const std::vector<uint32_t> sleeps = clock.sleeps();
        EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 5000u), sleeps.end()) << "detach delay";
        // 0x10000 is one more than a 16-bit ID can hold, so it equals no device's ID, whereas -1
        // would match them all.
        EXPECT_EQ(default_engine_context().match_vendor, 0x10000)
            << "no run-time interface matches any more";
        EXPECT_EQ(default_engine_context().match_product, 0x10000);
    }
}

// A device that shows a run-time interface but whose state machine is already in DFU mode.
class runtime_interface_in_dfu_state : public sim::dfu_device {
  public:
    // The base class first sets up the device from the config, including its state. Then the
    // descriptors alone are exchanged for the run-time ones, under the guard that hold() returns,
    // which lasts to the end of the constructor.
    explicit runtime_interface_in_dfu_state(const sim::dfu_config& config)
        : sim::dfu_device(config) {
        const auto guard = hold();
        replace_descriptors(sim::dfu_descriptors(config, false));
    }
};

// Gives log.size() when nothing matches. That is also a valid starting point, so a chain of
// searches can go on after a miss and each later one misses too. The predicate is a plain function
// pointer, which takes only lambdas without captures.
size_t first_event(const std::vector<sim::log_entry>& log, size_t from,
                   bool (*is_wanted)(const sim::log_entry&)) {
    const auto found =
        std::find_if(log.begin() + static_cast<ptrdiff_t>(from), log.end(), is_wanted);
    return static_cast<size_t>(found - log.begin());
}

TEST_F(RunSequence, ARuntimeInterfaceInADfuStateIsClearedReleasedAndClaimedAgain) {
    sim::dfu_config config = plain_device();
    // In this state the engine must not send a detach: it has to clear the error, give up the
    // run-time claim and go on as with a device in DFU mode.
    config.initial_state = dfu_state::error;
    config.initial_status = dfu_status::err_write;
    runtime_interface_in_dfu_state& device =
        bus.plug<runtime_interface_in_dfu_state>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.out, "Claiming USB DFU (Run-Time) Interface...\n")) << call.out;
    EXPECT_TRUE(contains(call.out, "dfuERROR, clearing status\n")) << call.out;
    EXPECT_TRUE(contains(call.err, "WARNING: Device already in DFU mode? (bState=10 dfuERROR)\n"))
        << call.err;
    EXPECT_FALSE(contains(call.out, "send DFU detach request")) << call.out;
    EXPECT_EQ(device.memory(), raw_image(100));

    const std::vector<sim::log_entry> log = device.log();
    // Each search starts where the one before ended, so finding all three events also proves their
    // order. The claim made at the start of the call lies before the clear request and cannot be
    // mistaken for the second one.
    const size_t clear = first_event(log, 0, [](const sim::log_entry& entry) {
        return entry.kind == sim::event_kind::control && entry.setup.request_type == 0x21 &&
               entry.setup.request == DFU_CLRSTATUS;
    });
    const size_t release = first_event(log, clear, [](const sim::log_entry& entry) {
        return entry.kind == sim::event_kind::release;
    });
    const size_t claim_again = first_event(log, release, [](const sim::log_entry& entry) {
        return entry.kind == sim::event_kind::claim;
    });
    EXPECT_LT(clear, log.size()) << "the error is cleared";
    EXPECT_LT(release, log.size()) << "then the run-time claim is released";
    EXPECT_LT(claim_again, log.size()) << "then the interface is claimed in DFU mode";
}

TEST_F(RunSequence, DetachModeEndsAfterTheDetach) {
    // This device does not detach by itself, so finding it in DFU mode afterwards shows that the
    // request was sent and the reset followed.
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", runtime_device());

    const engine_call_output call = call_engine({"-e", "-E", "0"});

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(device.in_dfu_mode());
    EXPECT_FALSE(contains(call.out, "Opening DFU USB Device")) << "no second probe";
}

TEST_F(RunSequence, DetachModeOnADfuModeDeviceSucceedsEvenWhenTheDetachFails) {
    bus.plug<sim::dfu_device>("1-1", plain_device());

    // A device in DFU mode refuses the detach request. The device is already where the option
    // wants it, so the refusal is reported but the result stays 0.
    const engine_call_output call = call_engine({"-e"});

    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.err, "can't detach\n");
}

TEST_F(RunSequence, ResetAtTheEndAfterADownload) {
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", plain_device());

    const engine_call_output call = call_engine({"-D", firmware(raw_image(100)), "-R"});

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.out, "Resetting USB to switch back to Run-Time mode\n"));
    // After the download the device is still in DFU mode; the reset asked for with -R is what
    // starts the new firmware.
    EXPECT_FALSE(device.in_dfu_mode()) << "the firmware runs";
}

TEST_F(RunSequence, WaitsForADeviceThatArrivesLater) {
    // The callback runs inside the engine call, at a wait of its search loop, so the device
    // appears while the engine is looking. The search must therefore probe the bus anew after each
    // wait.
    clock.after_sleeps(3, [this] { bus.plug<sim::dfu_device>("1-1", plain_device()); });

    const engine_call_output call = call_engine({"-w", "-D", firmware(raw_image(100))});

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.out, "Waiting for device, exit with ctrl-C\n"));
    EXPECT_GT(clock.sleeps().size(), 3u);
    // The first recorded wait belongs to the search loop, as there was no device yet that could
    // have asked for one.
    EXPECT_EQ(clock.sleeps().front(), 20u);
}

TEST_F(RunSequence, NoDeviceWithoutWaiting) {
    const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});

    EXPECT_EQ(call.result, 74);
    EXPECT_TRUE(contains(call.err, "No DFU capable USB device available\n")) << call.err;
}

TEST_F(RunSequence, SeveralAlternateSettingsAreSeveralDevices) {
    sim::dfu_config config = plain_device();
    // One device on the bus, but each alternate setting is a separate DFU interface to the search.
    // Two matches are ambiguous and refused; -a 1 leaves only the second.
    config.alternate_names = {"one", "two"};
    bus.plug<sim::dfu_device>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});
    EXPECT_EQ(call.result, 74);
    EXPECT_TRUE(contains(call.err,
                         "More than one DFU capable USB device found! Try `--list' and "
                         "specify the serial number or disconnect all but one device\n\n"))
        << call.err;

    EXPECT_EQ(call_engine({"-a", "1", "-D", firmware(raw_image(100))}).result, 0);
}

TEST_F(RunSequence, UnfinishedTransfersAndErrorsAreClearedFirst) {
    struct case_row {
        dfu_state state;
        dfu_status status;
        const char* line;
    };
    // An abort leads out of the two half-done transfer states, while dfuERROR is left only by
    // clearing the status. Both must bring the device to idle before the first block, or it would
    // refuse the download.
    const case_row cases[] = {
        {dfu_state::dnload_idle, dfu_status::ok, "Aborting previous incomplete transfer\n"},
        {dfu_state::upload_idle, dfu_status::ok, "Aborting previous incomplete transfer\n"},
        {dfu_state::error, dfu_status::err_write, "Clearing status\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.line);
        sim::dfu_config config = plain_device();
        config.initial_state = row.state;
        config.initial_status = row.status;
        sim::dfu_device& device = fresh_device(config);

        const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});

        EXPECT_EQ(call.result, 0) << call.err;
        EXPECT_TRUE(contains(call.out, row.line)) << call.out;
        EXPECT_EQ(device.memory(), raw_image(100));
    }
}

TEST_F(RunSequence, TransferSizeFromDeviceOptionOrPacketSize) {
    struct case_row {
        uint16_t device_size;
        std::vector<std::string> options;
        int32_t result;
        size_t first_block;
        const char* line;
    };
    // A size reported as 0 means the device names none. Then -t has to supply one: 0x400 is read
    // as hexadecimal 1024, and 32 is raised to the 64-byte packet size. In the last two rows 64 is
    // the result of the call: one has no size at all, the other goes beyond 65535.
    const case_row cases[] = {
        {2048, {}, 0, 2048, "Device returned transfer size 2048\n"},
        {2048, {"-t", "1024"}, 0, 1024, "Warning: Overriding device-reported transfer size\n"},
        {0, {"-t", "0x400"}, 0, 1024, "DFU mode device DFU version 0110\n"},
        {0, {"-t", "32"}, 0, 64, "Adjusted transfer size to 64\n"},
        {0, {}, 64, 0, ""},
        {0, {"-t", "70000"}, 64, 0, ""},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(::testing::PrintToString(row.options));
        sim::dfu_config config = plain_device();
        config.transfer_size = 4096; // what the device takes, whatever its descriptor says
        // Overrides only what the device announces. It still accepts blocks of up to 4096 bytes,
        // so the size seen on the wire is the host's choice and not the device's limit.
        config.functional_descriptor =
            sim::dfu_functional_descriptor({config.attributes, 1000, row.device_size, 0x0110});
        sim::dfu_device& device = fresh_device(config);
        std::vector<std::string> arguments = row.options;
        arguments.insert(arguments.end(), {"-D", firmware(raw_image(3000))});

        const engine_call_output call = call_engine(arguments);

        EXPECT_EQ(call.result, row.result) << call.err;
        EXPECT_TRUE(contains(call.out, row.line)) << call.out;
        const std::vector<block> blocks = download_blocks(device);
        if (row.result == 0) {
            ASSERT_FALSE(blocks.empty());
            // The image of 3000 bytes is larger than each of the sizes that succeed, so the first
            // block is a full one and its length is the transfer size in use.
            EXPECT_EQ(blocks.front().length, row.first_block);
        } else {
            EXPECT_TRUE(blocks.empty());
        }
    }
}

TEST_F(RunSequence, MissingTransferSizeAndOversizedOnesAreRefused) {
    sim::dfu_config config = plain_device();
    config.transfer_size = 0;
    bus.plug<sim::dfu_device>("1-1", config);

    const std::string image = firmware(with_suffix(raw_image(10), {0xffff, 0xffff, 0xffff, 0x100}));
    // The error output is compared as a whole, so a further warning would fail the test, and the
    // device has to stay usable for the second call.
    EXPECT_EQ(call_engine({"-D", image}).err, "Transfer size must be specified\n");
    EXPECT_EQ(call_engine({"-t", "65536", "-D", image}).err,
              "Transfer size 65536 is out of range: a transfer carries 1 to 65535 bytes\n");
}

TEST_F(RunSequence, AFileForAnotherDeviceIsRefusedBeforeAnythingIsWritten) {
    struct case_row {
        const char* device_ids;
        uint16_t file_vendor, file_product;
        const char* message;
    };
    // Without -d the file's IDs would become the match IDs and pass by construction.
    const case_row cases[] = {
        {"1209:df11", 0x1234, 0x5678,
         "Error: File ID 1234:5678 does not match device (1209:df11 or 1209:df11)\n"},
        // No run-time interface can match: that pair accepts no file, not one for 0000:0000.
        {",1209:df11", 0x0000, 0x0000,
         "Error: File ID 0000:0000 does not match device (10000:10000 or 1209:df11)\n"},
        // IDs beyond 16 bits match no device, also not the one they would be cut to.
        {"11234:15678,1209:df11", 0x1234, 0x5678,
         "Error: File ID 1234:5678 does not match device (11234:15678 or 1209:df11)\n"},
    };
    // A file passes if its IDs fit either the run-time pair or the DFU pair. Each row makes both
    // fail, and the message must show the pairs as they were given, without cutting 11234 to 1234.
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.device_ids);
        sim::dfu_device& device = fresh_device(plain_device());
        const bytes file =
            with_suffix(raw_image(100), {0, row.file_product, row.file_vendor, 0x0100});

        const engine_call_output call = call_engine({"-d", row.device_ids, "-D", firmware(file)});

        EXPECT_EQ(call.result, 64);
        EXPECT_TRUE(contains(call.err, row.message)) << call.err;
        // The refusal has to come before the first block: once a block has gone out, part of the
        // old firmware may be overwritten.
        EXPECT_TRUE(download_blocks(device).empty());
    }
}

TEST_F(RunSequence, AFileForTheRunTimeDeviceIsWrittenAfterTheDetach) {
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", runtime_device());
    const bytes payload = raw_image(1500);

    // The suffix names product 0x7001, but the device being written is 0xdf11 by then. The file is
    // accepted through the run-time pair from -d, so that pair must still be known after the
    // detach.
    const engine_call_output call =
        call_engine({"-d", "1209:7001", "-D",
                     firmware(with_suffix(payload, {0x0200, 0x7001, 0x1209, 0x0100}))});

    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.out, "Opening DFU USB Device...\n")) << "found again as 1209:df11";
    EXPECT_EQ(device.memory(), payload);
}

// One row of the fault table: the fault to inject, the result expected and a piece of the message,
// which may come on either output.
struct fault_case {
    const char* what;
    sim::fault fault;
    int32_t result;
    const char* message;
};

void PrintTo(const fault_case& c, std::ostream* os) {
    *os << c.what;
}

// Inherits the whole fixture, so each row gets its own bus, clock and files, and adds the fault as
// the parameter.
class TransferFaults : public RunSequence, public ::testing::WithParamInterface<fault_case> {};

TEST_P(TransferFaults, ReportReleaseAndLeaveTheEngineUsable) {
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", plain_device());
    // The fault goes in before the call, so its count starts with the first matching request of
    // the whole run, the status read before the transfer included.
    device.inject(GetParam().fault);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(5000))});

    EXPECT_EQ(call.result, GetParam().result);
    // The text is looked for in both outputs together, because a bad status is reported on the
    // standard output and a failed request on the error output.
    EXPECT_TRUE(contains(call.err + call.out, GetParam().message)) << call.out << call.err;
    EXPECT_LE(call_engine({"-l"}).result, 1) << "the next call starts afresh";
}

// The number after the effect says how many matching requests pass before it strikes. 5000 bytes
// are five data blocks of up to 1024, so after five downloads the sixth is the empty block. Status
// reads are one at the start and two for each data block, so after 11 comes the first of
// manifestation. Another image or transfer size would need new numbers.
INSTANTIATE_TEST_SUITE_P(
    RunSequence, TransferFaults,
    ::testing::Values(
        fault_case{"vanishes at the third block",
                   {sim::dfu_dnload, sim::fault_effect::disappear, 2},
                   74,
                   "Error during download (LIBUSB_ERROR_NO_DEVICE)\n"},
        fault_case{"stalls the status after the second block",
                   {sim::dfu_getstatus, sim::fault_effect::stall, 2},
                   74,
                   "Error during download get_status (LIBUSB_ERROR_PIPE)\n"},
        fault_case{"short status replies",
                   {sim::dfu_getstatus, sim::fault_effect::short_reply, 2, 1, 4},
                   74,
                   " failed!\nDFU state(10) = dfuERROR, status(14) = Something went wrong, but "
                   "the device does not know what it was\n"},
        fault_case{"stalls the first status",
                   {sim::dfu_getstatus, sim::fault_effect::stall, 0},
                   74,
                   "error get_status: LIBUSB_ERROR_PIPE\n"},
        fault_case{"stalls the zero-length block",
                   {sim::dfu_dnload, sim::fault_effect::stall, 5},
                   74,
                   "Error sending completion packet (LIBUSB_ERROR_PIPE)\n"},
        fault_case{"vanishes during manifestation",
                   {sim::dfu_getstatus, sim::fault_effect::disappear, 11},
                   74,
                   "unable to read DFU status after completion (LIBUSB_ERROR_NO_DEVICE)\n"}),
    [](const ::testing::TestParamInfo<fault_case>& info) {
        // GoogleTest allows only letters, digits and underscores in these names and wants each to
        // be unique. The description is changed to fit: "stalls the first status" becomes
        // "stalls_the_first_status".
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST_F(RunSequence, AFailedBlockStopsTheDownload) {
    sim::dfu_config config = plain_device();
    // Blocks count from 0, so the second one fails. Of the five data blocks and the empty one only
    // two may go out: a host that did not look at the status would send the rest.
    config.failing_block = 1;
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(5000))});

    EXPECT_EQ(call.result, 74);
    EXPECT_TRUE(contains(call.out, " failed!\nDFU state(10) = dfuERROR, status(3) = Device is "
                                   "unable to write memory\n"))
        << call.out;
    EXPECT_EQ(download_blocks(device).size(), 2u);
}

TEST_F(RunSequence, ADeviceThatStaysBusyIsGivenUpOn) {
    constexpr uint32_t longest_poll_timeout = 0xffffff; // 24 bits: 4.6 hours
    // Ten minutes, the 600 seconds of the messages. The longest poll timeout is far beyond it, so
    // a limit checked only between waits would let one single wait run for hours.
    constexpr uint64_t busy_limit_ms = 600 * 1000;
    struct case_row {
        const char* what;
        bool busy, manifesting;
        uint32_t poll_timeout_ms;
        const char* message;
    };
    const case_row cases[] = {
        {"busy after a block", true, false, 2000,
         "Device stayed in state dfuDNBUSY for more than 600 seconds, giving up\n"},
        {"manifesting", false, true, 2000,
         "Device stayed in state dfuMANIFEST for more than 600 seconds, giving up\n"},
        {"busy, asking for the longest wait", true, false, longest_poll_timeout,
         "Device stayed in state dfuDNBUSY for more than 600 seconds, giving up\n"},
        {"manifesting, asking for the longest wait", false, true, longest_poll_timeout,
         "Device stayed in state dfuMANIFEST for more than 600 seconds, giving up\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfu_config config = plain_device();
        config.poll_timeout_ms = row.poll_timeout_ms;
        config.busy_forever = row.busy;
        config.manifest_forever = row.manifesting;
        // One busy poll makes the device enter the busy state after the block, where busy_forever
        // then keeps it. In the manifesting rows it is 0, so the block passes at once and the wait
        // happens in manifestation.
        config.busy_polls_per_block = row.busy ? 1 : 0;
        fresh_device(config);
        // The clock keeps the waits of all rows, so the number so far marks where this row's
        // begin.
        const size_t earlier_sleeps = clock.sleeps().size();

        const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});

        EXPECT_EQ(call.result, 74);
        EXPECT_TRUE(contains(call.err, row.message)) << call.err;
        // The first sleep is the status step before the transfer, itself bounded by the limit;
        // the rest is the busy loop, which must not outlast its limit by more than one poll of a
        // sane device.
        const std::vector<uint32_t> all = clock.sleeps();
        const std::vector<uint32_t> sleeps(all.begin() + static_cast<ptrdiff_t>(earlier_sleeps),
                                           all.end());
        ASSERT_FALSE(sleeps.empty());
        // 2000 stays 2000, while 16777215 is cut to 600000. The type is named because the two
        // arguments differ in theirs.
        EXPECT_EQ(sleeps.front(), std::min<uint64_t>(row.poll_timeout_ms, busy_limit_ms));
        // Leaves out the first wait, which the check for an empty list makes possible. The 64-bit
        // start value makes the whole sum 64 bits wide.
        const uint64_t busy_ms = std::accumulate(sleeps.begin() + 1, sleeps.end(), uint64_t{0});
        EXPECT_GE(busy_ms, busy_limit_ms);
        // The 3000 is one round of manifesting at most: a poll timeout of 2000 and the extra
        // second. For the longest poll timeout it holds only if the wait is cut to the time left.
        EXPECT_LE(busy_ms, busy_limit_ms + 3000);
    }
}

TEST_F(RunSequence, ADeviceThatNeverSettlesIsGivenUpOn) {
    sim::dfu_config config = plain_device();
    config.initial_state = dfu_state::error;
    config.initial_status = dfu_status::err_write;
    // The device takes the clear request but stays in dfuERROR, so each attempt looks as if it had
    // worked until the next status read. Only a count of the attempts can end the loop.
    config.error_sticks = true;
    sim::dfu_device& device = bus.plug<sim::dfu_device>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});

    EXPECT_EQ(call.result, 76);
    EXPECT_TRUE(contains(call.err, "Device is still in state dfuERROR after 10 attempts to reset "
                                   "it, giving up\n"))
        << call.err;
    EXPECT_TRUE(download_blocks(device).empty());
    const std::vector<sim::log_entry> requests = device.control_requests();
    // Counts the clear requests on the wire, which ties the number in the message to what was
    // really sent.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const sim::log_entry& entry) {
                                return entry.setup.request_type == 0x21 &&
                                       entry.setup.request == DFU_CLRSTATUS;
                            }),
              10);
}

TEST_F(RunSequence, ABadStatusInDfuIdleIsCleared) {
    sim::dfu_config config = plain_device();
    // The state is left at idle and only the status is bad, so the engine gets past its check of
    // the state and comes to the one of the status.
    config.initial_status = dfu_status::err_write;
    bus.plug<sim::dfu_device>("1-1", config);

    const engine_call_output call = call_engine({"-D", firmware(raw_image(100))});

    // A standard device refuses DFU_CLRSTATUS outside dfuERROR.
    EXPECT_EQ(call.result, 74);
    EXPECT_TRUE(contains(call.out, "WARNING: DFU Status: 'Device is unable to write memory'\n"));
    EXPECT_TRUE(contains(call.err, "USB communication error\n")) << call.err;
}

} // namespace
