// SPDX-License-Identifier: MIT
#include "sim/dfu_device.h"
#include "sim/selftest/raw_usb.h"

#include <gmock/gmock.h>

#include <algorithm>

#include <numeric>
#include <ostream>
#include <vector>

namespace sim::raw {
namespace {

using ::testing::ElementsAre;

// Drives a simulated USB DFU device with raw libusb control transfers and compares what a host
// sees with what the device holds. A test fills a dfu_config, plugs a device made from it into the
// bench's bus, claims interface 0 and sends requests through the fixture's wrappers, while the
// device reference gives it the memory, state and log. GETSTATUS is not a passive read here: it
// moves the device from busy to idle and through manifestation, so the number and order of polls
// are part of each test. The 16-byte transfer size keeps images small, so 40 bytes already give
// two full blocks and a short one.
constexpr uint16_t transfer_size = 16;

// A decoded GETSTATUS answer plus the transfer's own result, which is the byte count (6 for a full
// answer) or a negative libusb error. Look at result first: the other fields hold stand-by values
// when fewer than 6 bytes arrived.
struct getstatus_reply {
    int result;
    dfu_status status;
    uint32_t poll_timeout_ms;
    dfu_state state;
};

// Bytes count up from 1, so a lost, repeated or swapped block shows up in a comparison. The
// uint8_t counter wraps from 255 to 0 on longer payloads.
bytes payload(std::size_t length) {
    bytes data(length);
    std::iota(data.begin(), data.end(), uint8_t{1});
    return data;
}

// Sets the transfer size and leaves the rest at dfu_config's defaults. Several tests count on the
// default start being dfuIDLE.
dfu_config dfu_mode_device() {
    dfu_config config;
    config.transfer_size = transfer_size;
    return config;
}

// Starts in appIDLE, as running firmware does, so it has to be claimed by runtime_product_id
// instead of dfu_product_id.
dfu_config runtime_device() {
    dfu_config config = dfu_mode_device();
    config.initial_state = dfu_state::app_idle;
    return config;
}

// The request wrappers are static and take the handle as an argument, so one test can use them on
// a second handle after the device has enumerated again.
class Dfu : public bench_test {
  protected:
    // The returned reference outlives a re-enumeration: tests read the new address and state
    // through it after the device has left its old address.
    dfu_device& plug(const dfu_config& config) { return bus.plug<dfu_device>("1-1", config); }

    // Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. If the
    // open fails, the failure is recorded, the claim is skipped and the empty handle goes back to
    // the caller.
    handle claim(uint16_t product_id) {
        handle h = open(0x1209, product_id);
        EXPECT_TRUE(h);
        if (h) {
            EXPECT_EQ(libusb_claim_interface(h.get(), 0), LIBUSB_SUCCESS);
        }
        return h;
    }

    // DNLOAD is class request 1 to the interface, with the block number in wValue. Empty data
    // makes the zero-length request that ends a download. Returns the bytes sent or a libusb
    // error.
    static int dnload(libusb_device_handle* h, uint16_t block, bytes data) {
        return control_out(h, 0x21, 1, block, 0, std::move(data));
    }
    // For requests without a data stage, such as ABORT and CLRSTATUS, so success is a result of 0.
    static int request_out(libusb_device_handle* h, const request_kind& kind) {
        return control_out(h, kind.request_type, kind.request, 0, 0);
    }
    static getstatus_reply get_status(libusb_device_handle* h) {
        bytes reply;
        const int result = control_in(h, 0xa1, 3, 0, 0, 6, reply);
        // A stall or a cut reply has no fields to decode, and indexing it would run past the end.
        // The result is kept, so a failed transfer can still be told from a device that really
        // reports an error.
        if (reply.size() < 6)
            return {result, dfu_status::err_unknown, 0, dfu_state::error};
        // The poll timeout is 24 bits, low byte first: 0x56, 0x34, 0x12 become 0x123456. The bytes
        // are promoted to int before the shifts, so the largest value, 0xFFFFFF, fits.
        return {result, static_cast<dfu_status>(reply[0]),
                static_cast<uint32_t>(reply[1] | reply[2] << 8 | reply[3] << 16),
                static_cast<dfu_state>(reply[4])};
    }
    // A failed transfer also comes back as dfuERROR, so a check for that state alone does not
    // prove that the device answered.
    static dfu_state get_state(libusb_device_handle* h) {
        bytes reply;
        control_in(h, 0xa1, 5, 0, 0, 1, reply);
        return reply.size() == 1 ? static_cast<dfu_state>(reply[0]) : dfu_state::error;
    }

    // One block as a host sends it: DNLOAD, then GETSTATUS until the device is no longer busy.
    static std::vector<dfu_state> send_block(libusb_device_handle* h, uint16_t block, bytes data) {
        // Taken before the data is moved into the transfer, since the vector's size can't be
        // relied on afterwards.
        const auto length = static_cast<int>(data.size());
        EXPECT_EQ(dnload(h, block, std::move(data)), length);
        std::vector<dfu_state> seen;
        // Polls at least once and at most ten times. The cap lets a device that never leaves
        // dnbusy end the loop with ten entries instead of hanging the test.
        do
            seen.push_back(get_status(h).state);
        while (seen.back() == dfu_state::dnbusy && seen.size() < 10);
        return seen;
    }
};

TEST_F(Dfu, DownloadGoesThroughBusyAndManifestationAndStoresThePayload) {
    dfu_config config = dfu_mode_device();
    // Three different bytes, so a mix-up in the byte order of the poll timeout would change the
    // value.
    config.poll_timeout_ms = 0x123456;
    dfu_device& device = plug(config);
    const handle h = claim(config.dfu_product_id);
    const bytes image = payload(40);

    for (uint16_t block = 0; block < 3; ++block) {
        const auto begin = image.begin() + block * transfer_size;
        const bytes chunk(begin, std::min(begin + transfer_size, image.end()));
        EXPECT_THAT(send_block(h.get(), block, chunk),
                    ElementsAre(dfu_state::dnbusy, dfu_state::dnload_idle));
    }
    // The zero-length block carries the next number, 3, and tells the device that the image is
    // complete.
    EXPECT_EQ(dnload(h.get(), 3, {}), 0);
    // The first poll reports manifest and the second finds the device back in dfuIDLE, so these
    // two calls must stay in this order with no other GETSTATUS between them.
    const getstatus_reply manifesting = get_status(h.get());
    const getstatus_reply finished = get_status(h.get());

    EXPECT_EQ(manifesting.state, dfu_state::manifest);
    EXPECT_EQ(manifesting.poll_timeout_ms, 0x123456u);
    EXPECT_EQ(finished.state, dfu_state::dfu_idle);
    EXPECT_EQ(finished.status, dfu_status::ok);
    EXPECT_EQ(device.memory(), image);

    // The log also holds the GETSTATUS polls, so only request type 0x21 with request 1 is kept.
    // That leaves the four DNLOADs, the empty last one included.
    std::vector<uint16_t> block_numbers;
    std::vector<std::size_t> lengths;
    for (const log_entry& entry : device.control_requests()) {
        if (entry.setup.request_type == 0x21 && entry.setup.request == 1) {
            block_numbers.push_back(entry.setup.value);
            lengths.push_back(entry.data.size());
        }
    }
    EXPECT_THAT(block_numbers, ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(lengths, ElementsAre(16, 16, 8, 0));
}

// The last expected length is always below the transfer size, because a short block is what ends
// an upload.
struct upload_case {
    std::size_t memory_size;
    std::vector<std::size_t> block_lengths;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const upload_case& c, std::ostream* out) {
    *out << c.memory_size << " bytes";
}

class DfuUpload : public Dfu, public ::testing::WithParamInterface<upload_case> {};

// 40 bytes end with a block of 8. 32 bytes are an exact multiple of 16, so an extra empty block is
// needed to mark the end, and an empty memory gives just that block.
INSTANTIATE_TEST_SUITE_P(Dfu, DfuUpload,
                         ::testing::Values(upload_case{40, {16, 16, 8}},
                                           upload_case{32, {16, 16, 0}}, upload_case{0, {0}}));

TEST_P(DfuUpload, EndsWithAShortBlockBackInDfuIdle) {
    dfu_config config = dfu_mode_device();
    config.memory = payload(GetParam().memory_size);
    plug(config);
    const handle h = claim(config.dfu_product_id);

    bytes uploaded;
    std::vector<std::size_t> lengths;
    bytes block;
    do {
        // The number of blocks read so far serves as the next block number: 0 for the first, 1 for
        // the second.
        control_in(h.get(), 0xa1, 2, static_cast<uint16_t>(lengths.size()), 0, transfer_size,
                   block);
        lengths.push_back(block.size());
        uploaded.insert(uploaded.end(), block.begin(), block.end());
        // After a full block more data may follow, so the device waits in upload_idle. The short
        // block takes it back to dfuIDLE without an ABORT, which the last check confirms.
        if (block.size() == transfer_size) {
            EXPECT_EQ(get_state(h.get()), dfu_state::upload_idle);
        }
    } while (block.size() == transfer_size && lengths.size() < 10);

    EXPECT_EQ(lengths, GetParam().block_lengths);
    EXPECT_EQ(uploaded, config.memory);
    EXPECT_EQ(get_state(h.get()), dfu_state::dfu_idle);
}

// One request that the device must refuse in the given start state. The length is both wLength and
// the size of the buffer.
struct illegal_case {
    const char* name;
    dfu_state start;
    uint8_t request_type;
    uint8_t request;
    uint16_t length;
};

void PrintTo(const illegal_case& c, std::ostream* out) {
    *out << c.name;
}

class DfuIllegal : public Dfu, public ::testing::WithParamInterface<illegal_case> {};

// 17 is one byte more than the transfer size, and the last case sends GETSTATUS's number in the
// OUT direction. The names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Dfu, DfuIllegal,
    ::testing::Values(illegal_case{"zero_length_download_in_idle", dfu_state::dfu_idle, 0x21, 1, 0},
                      illegal_case{"block_above_transfer_size", dfu_state::dfu_idle, 0x21, 1, 17},
                      illegal_case{"upload_while_downloading", dfu_state::dnload_idle, 0xa1, 2, 16},
                      illegal_case{"detach_in_dfu_mode", dfu_state::dfu_idle, 0x21, 0, 0},
                      illegal_case{"clrstatus_without_error", dfu_state::dfu_idle, 0x21, 4, 0},
                      illegal_case{"getstatus_as_out_request", dfu_state::dfu_idle, 0x21, 3, 0}),
    [](const auto& info) { return info.param.name; });

TEST_P(DfuIllegal, StallsIntoDfuErrorUntilClrStatus) {
    dfu_config config = dfu_mode_device();
    config.initial_state = GetParam().start;
    plug(config);
    const handle h = claim(config.dfu_product_id);

    bytes data(GetParam().length);
    // Calls libusb directly because the cases differ in direction, which the wrappers fix.
    const int result = libusb_control_transfer(h.get(), GetParam().request_type, GetParam().request,
                                               0, 0, data.data(), GetParam().length, timeout_ms);
    // Reading the status does not clear the error. The device stays in dfuERROR until the
    // CLRSTATUS below.
    const getstatus_reply after = get_status(h.get());

    EXPECT_EQ(result, LIBUSB_ERROR_PIPE);
    EXPECT_EQ(after.state, dfu_state::error);
    EXPECT_EQ(after.status, dfu_status::err_stalledpkt);
    EXPECT_EQ(request_out(h.get(), dfu_clrstatus), 0);
    EXPECT_EQ(get_state(h.get()), dfu_state::dfu_idle);
}

TEST_F(Dfu, StartsInTheConfiguredStateAndStatus) {
    dfu_config config = dfu_mode_device();
    config.initial_state = dfu_state::error;
    config.initial_status = dfu_status::err_verify;
    plug(config);
    const handle h = claim(config.dfu_product_id);

    const getstatus_reply reply = get_status(h.get());

    EXPECT_EQ(reply.state, dfu_state::error);
    EXPECT_EQ(reply.status, dfu_status::err_verify);
}

TEST_F(Dfu, AbortReturnsToIdleAndANewDownloadReplacesTheMemory) {
    dfu_config config = dfu_mode_device();
    config.memory = payload(64);
    dfu_device& device = plug(config);
    const handle h = claim(config.dfu_product_id);

    // Leaves an unfinished download of three bytes behind. The final memory must be exactly {7,
    // 8}, so neither these bytes nor the 64 configured ones may survive.
    send_block(h.get(), 0, {1, 2, 3});
    EXPECT_EQ(request_out(h.get(), dfu_abort), 0);
    EXPECT_EQ(get_state(h.get()), dfu_state::dfu_idle);
    send_block(h.get(), 0, {7, 8});

    EXPECT_EQ(device.memory(), (bytes{7, 8}));
}

TEST_F(Dfu, FailingAbortLeavesTheDeviceInErrorUntilCleared) {
    dfu_config config = dfu_mode_device();
    // Aborts are counted from one: the first works, the second fails and the third works again.
    config.failing_abort = 2;
    plug(config);
    const handle h = claim(config.dfu_product_id);

    EXPECT_EQ(request_out(h.get(), dfu_abort), 0);
    EXPECT_EQ(get_state(h.get()), dfu_state::dfu_idle);
    // The failing ABORT is still accepted with 0. The failure shows only in the GETSTATUS after
    // it.
    EXPECT_EQ(request_out(h.get(), dfu_abort), 0);
    const getstatus_reply failed = get_status(h.get());
    EXPECT_EQ(failed.state, dfu_state::error);
    EXPECT_EQ(failed.status, dfu_status::err_unknown);
    EXPECT_EQ(request_out(h.get(), dfu_clrstatus), 0);
    EXPECT_EQ(get_state(h.get()), dfu_state::dfu_idle);
    EXPECT_EQ(request_out(h.get(), dfu_abort), 0);
    EXPECT_EQ(get_state(h.get()), dfu_state::dfu_idle);
}

TEST_F(Dfu, FailingBlockReportsItsErrorAtGetStatus) {
    dfu_config config = dfu_mode_device();
    config.failing_block = 1;
    dfu_device& device = plug(config);
    const handle h = claim(config.dfu_product_id);

    EXPECT_THAT(send_block(h.get(), 0, payload(16)),
                ElementsAre(dfu_state::dnbusy, dfu_state::dnload_idle));
    // The data stage succeeds with all 16 bytes even for the failing block, and the next GETSTATUS
    // carries the error. The memory then holds block 0 alone.
    EXPECT_EQ(dnload(h.get(), 1, payload(16)), 16);
    const getstatus_reply reply = get_status(h.get());

    EXPECT_EQ(reply.state, dfu_state::error);
    EXPECT_EQ(reply.status, dfu_status::err_write);
    EXPECT_EQ(device.memory(), payload(16));
}

TEST_F(Dfu, BusyForeverNeverLeavesDnBusy) {
    dfu_config config = dfu_mode_device();
    config.busy_forever = true;
    plug(config);
    const handle h = claim(config.dfu_product_id);

    // Ten entries is the cap in send_block, not something the device counts.
    EXPECT_EQ(send_block(h.get(), 0, payload(16)), std::vector<dfu_state>(10, dfu_state::dnbusy));
}

TEST_F(Dfu, ManifestForeverNeverLeavesManifest) {
    dfu_config config = dfu_mode_device();
    config.manifest_forever = true;
    plug(config);
    const handle h = claim(config.dfu_product_id);
    send_block(h.get(), 0, payload(16));
    EXPECT_EQ(dnload(h.get(), 1, {}), 0);

    // A device without this setting would be back in dfuIDLE at the second poll.
    for (int poll = 0; poll < 3; ++poll)
        EXPECT_EQ(get_status(h.get()).state, dfu_state::manifest);
}

TEST_F(Dfu, GetStatusFaultsComeFromTheGenericModel) {
    dfu_device& device = plug(dfu_mode_device());
    // Faults are used up in the order they were injected: two stalls, then one reply cut to 3
    // bytes, then normal answers of 6.
    device.inject({dfu_getstatus, fault_effect::stall, 0, 2, 0});
    device.inject({dfu_getstatus, fault_effect::short_reply, 0, 1, 3});
    const handle h = claim(dfu_mode_device().dfu_product_id);

    EXPECT_EQ(get_status(h.get()).result, LIBUSB_ERROR_PIPE);
    EXPECT_EQ(get_status(h.get()).result, LIBUSB_ERROR_PIPE);
    EXPECT_EQ(get_status(h.get()).result, 3);
    EXPECT_EQ(get_status(h.get()).result, 6);
    // An injected stall leaves the state machine alone, unlike an illegal request, which moves the
    // device to dfuERROR.
    EXPECT_EQ(device.state(), dfu_state::dfu_idle);
}

TEST_F(Dfu, NotTolerantDeviceWaitsForResetThenStartsItsFirmware) {
    dfu_config config = dfu_mode_device();
    // Leaves out the manifestation-tolerant attribute, so after manifest the device waits for a
    // bus reset instead of returning to dfuIDLE.
    config.attributes = dfu_can_download;
    dfu_device& device = plug(config);
    const uint8_t dfu_address = device.address();
    const handle h = claim(config.dfu_product_id);
    send_block(h.get(), 0, payload(16));
    EXPECT_EQ(dnload(h.get(), 1, {}), 0);

    EXPECT_EQ(get_status(h.get()).state, dfu_state::manifest);
    EXPECT_EQ(get_status(h.get()).state, dfu_state::manifest_wait_reset);
    // LIBUSB_ERROR_NOT_FOUND is how libusb reports that the device enumerated anew during the
    // reset, so the old handle is of no more use.
    EXPECT_EQ(libusb_reset_device(h.get()), LIBUSB_ERROR_NOT_FOUND);

    EXPECT_EQ(device.state(), dfu_state::app_idle);
    EXPECT_GT(device.address(), dfu_address);
    const auto listed = at_address(device.address());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->product_id, config.runtime_product_id);
}

TEST_F(Dfu, ResetCanKeepTheDeviceInDfuModeAtItsAddress) {
    dfu_config config = dfu_mode_device();
    config.reset_in_dfu_mode = dfu_reset_effect::stay_in_dfu;
    config.initial_state = dfu_state::error;
    dfu_device& device = plug(config);
    const uint8_t address = device.address();
    const handle h = claim(config.dfu_product_id);

    // The device keeps its address, so the reset succeeds and the same handle goes on working. The
    // reset also takes it out of dfuERROR.
    EXPECT_EQ(libusb_reset_device(h.get()), LIBUSB_SUCCESS);

    EXPECT_EQ(device.address(), address);
    EXPECT_EQ(get_status(h.get()).state, dfu_state::dfu_idle);
}

TEST_F(Dfu, DetachThenResetReenumeratesInDfuModeAtANewAddress) {
    const dfu_config config = runtime_device();
    dfu_device& device = plug(config);
    const uint8_t runtime_address = device.address();
    const handle h = claim(config.runtime_product_id);

    // DETACH is request 0, with the time in milliseconds to wait for a reset in wValue. It only
    // moves the device to appDETACH; the reset below brings on DFU mode.
    EXPECT_EQ(control_out(h.get(), 0x21, 0, 1000, 0), 0);
    EXPECT_EQ(get_state(h.get()), dfu_state::app_detach);
    EXPECT_EQ(libusb_reset_device(h.get()), LIBUSB_ERROR_NOT_FOUND);

    EXPECT_TRUE(device.in_dfu_mode());
    EXPECT_FALSE(at_address(runtime_address));
    const auto listed = at_address(device.address());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->product_id, config.dfu_product_id);
    const handle dfu_handle = claim(config.dfu_product_id);
    libusb_config_descriptor* raw_config = nullptr;
    ASSERT_EQ(libusb_get_active_config_descriptor(libusb_get_device(dfu_handle.get()), &raw_config),
              0);
    const config_ptr parsed(raw_config);
    // Protocol 2 marks a DFU-mode interface, while a runtime interface has 1.
    EXPECT_EQ(parsed->interface[0].altsetting[0].bInterfaceProtocol, 2);
    EXPECT_EQ(get_status(dfu_handle.get()).state, dfu_state::dfu_idle);
}

TEST_F(Dfu, WillDetachDeviceReenumeratesRightAfterDetach) {
    dfu_config config = runtime_device();
    // Adds the bit to the default attributes, so the device detaches by itself and needs no reset
    // from the host.
    config.attributes |= dfu_will_detach;
    dfu_device& device = plug(config);
    const handle h = claim(config.runtime_product_id);

    EXPECT_EQ(control_out(h.get(), 0x21, 0, 1000, 0), 0);

    // The plug is the first enumeration and the DETACH the second. The log must show no reset,
    // which proves that the device switched by itself.
    EXPECT_EQ(device.enumerations(), 2u);
    EXPECT_TRUE(device.in_dfu_mode());
    EXPECT_TRUE(claim(config.dfu_product_id));
    const auto log = device.log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const log_entry& e) { return e.kind == event_kind::reset; }),
              0);
}

TEST_F(Dfu, AlternateSettingsAreNamedAndSelectable) {
    dfu_config config = dfu_mode_device();
    config.dfu_version = 0x011a;
    config.alternate_names = {"@Internal Flash  /0x08000000/064*0002Kg",
                              "@Option Bytes  /0x1FFFF800/01*016 e"};
    dfu_device& device = plug(config);
    const handle h = claim(config.dfu_product_id);

    EXPECT_EQ(libusb_set_interface_alt_setting(h.get(), 0, 1), LIBUSB_SUCCESS);

    EXPECT_EQ(device.alternate_setting(0), 1);
    unsigned char name[256] = {};
    // The names have consecutive string indexes, so alternate setting 1 is one past the first. A
    // positive result is the length of the string.
    EXPECT_GT(libusb_get_string_descriptor_ascii(h.get(), first_interface_string_index + 1, name,
                                                 sizeof name),
              0);
    EXPECT_STREQ(reinterpret_cast<char*>(name), "@Option Bytes  /0x1FFFF800/01*016 e");
}

} // namespace
} // namespace sim::raw
