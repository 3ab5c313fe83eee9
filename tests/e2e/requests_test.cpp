// SPDX-License-Identifier: MIT
// The DFU class requests and the status decoding, against a simulated DFU device.
#include "core/fatal.h"
#include "dfu/requests.h"
#include "sim/bus.h"
#include "sim/dfu_device.h"
#include "support/capture.h"
#include "support/fake_clock.h"
#include "usb/probe.h"
#include "usb/probe_context.h"
#include "usb/quirks.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <string>
#include <vector>

namespace {

// One simulated DFU device, probed and opened as the run sequence would have it.
class Requests : public ::testing::Test {
  protected:
    sim::bus bus;
    probe_context ctx;
    // Built on ctx, so the waits of calls that are given this context can be read back through
    // sleeps().
    fake_clock clock{ctx};
    sim::dfu_device* device = nullptr;

    // Returns a reference into ctx, so the record is good only until close() disconnects the
    // devices. The port number goes up with each call, which gives the next device of a
    // table-driven test its own place on the bus.
    dfu_interface& open(const sim::dfu_config& config) {
        device = &bus.plug<sim::dfu_device>("1-" + std::to_string(++port), config);
        // Far more than a test here sends: a host looping for ever fails fast, saying why.
        device->set_request_limit(1000);
        EXPECT_EQ(libusb_init(&ctx.usb), 0);
        probe_devices(ctx);
        EXPECT_TRUE(ctx.dfu_root);
        libusb_device_handle* handle = nullptr;
        EXPECT_EQ(libusb_open(ctx.dfu_root->device.get(), &handle), 0);
        ctx.dfu_root->handle.reset(handle);
        EXPECT_EQ(libusb_claim_interface(handle, 0), 0);
        return *ctx.dfu_root;
    }

    // Lets a table-driven test open the next device.
    void close() {
        // The order matters: the records hold libusb devices and handles, and libusb wants those
        // released before their context ends.
        disconnect_devices(ctx);
        if (ctx.usb)
            libusb_exit(ctx.usb);
        // Null here and in device makes close() repeatable: TearDown() calls it again after a test
        // that has already closed its last device.
        ctx.usb = nullptr;
        if (device)
            bus.unplug(*device);
        device = nullptr;
    }

    void TearDown() override {
        close();
        // Comparing with an empty list makes a failure print the messages the bus collected, such
        // as a request limit that was hit.
        EXPECT_EQ(bus.handler_failures(), std::vector<std::string>());
    }

  private:
    int port = 0;
};

sim::dfu_config with_poll_timeout(uint32_t milliseconds) {
    sim::dfu_config config;
    config.poll_timeout_ms = milliseconds;
    return config;
}

TEST_F(Requests, StatusDecodesTheTwentyFourBitPollTimeout) {
    // Zero and 0xffffff read the same in whatever order the three bytes are joined; 10000, which
    // is 0x002710, is the value that shows a wrong order.
    for (const uint32_t timeout : {0u, 10000u, 0xffffffu}) {
        dfu_interface& record = open(with_poll_timeout(timeout));
        dfu_status_report status{};
        EXPECT_EQ(dfu_get_status(record, status), 6);
        EXPECT_EQ(status.bwPollTimeout, timeout);
        EXPECT_EQ(status.bState, STATE_DFU_IDLE);
        EXPECT_EQ(status.bStatus, DFU_STATUS_OK);
        close();
    }
}

TEST_F(Requests, ShortPollWaitQuirkReplacesThePollTimeout) {
    dfu_interface& record = open(with_poll_timeout(3000));
    // Set after open() has probed the device. The device still answers 3000, so the 5 comes from
    // the host side.
    record.quirks = QUIRK_SHORT_POLL_WAIT;
    dfu_status_report status{};
    EXPECT_EQ(dfu_get_status(record, status), 6);
    EXPECT_EQ(status.bwPollTimeout, 5u);
}

TEST_F(Requests, AShortStatusReplyLeavesThePresetRecord) {
    dfu_interface& record = open(with_poll_timeout(700));
    // Cuts the next reply to 5 of its 6 bytes. The state byte, at offset 4, does arrive and says
    // idle, but a short reply is not decoded in part: the record reads as an unknown error in
    // dfuERROR.
    device->inject({sim::dfu_getstatus, sim::fault_effect::short_reply, 0, 1, 5});
    dfu_status_report status{1, 2, 3, 4};
    EXPECT_EQ(dfu_get_status(record, status), 5);
    EXPECT_EQ(status.bStatus, DFU_STATUS_ERROR_UNKNOWN);
    EXPECT_EQ(status.bState, STATE_DFU_ERROR);
    EXPECT_EQ(status.bwPollTimeout, 0u);
    EXPECT_EQ(status.iString, 0);
}

TEST_F(Requests, GetStateIsTheStateByteOrMinusOne) {
    dfu_interface& record = open({});
    EXPECT_EQ(dfu_get_state(record.handle.get(), 0), STATE_DFU_IDLE);
    // A reply of no bytes is no error to libusb, so this -1 depends on a check of the length; the
    // one for the stall below comes from an error code.
    device->inject({sim::dfu_getstate, sim::fault_effect::short_reply, 0, 1, 0});
    EXPECT_EQ(dfu_get_state(record.handle.get(), 0), -1);
    device->inject({sim::dfu_getstate, sim::fault_effect::stall, 0});
    EXPECT_EQ(dfu_get_state(record.handle.get(), 0), -1);
}

TEST_F(Requests, RequestsCarryTheirFieldsOnTheWire) {
    dfu_interface& record = open({});
    const uint8_t data[3] = {1, 2, 3};
    EXPECT_EQ(dfu_download(record.handle.get(), 0, 3, 0, data), 3);
    dfu_status_report status{};
    // Reading the status moves the device on: the first read finds the block being written, the
    // second finds it done, and the abort is then sent from the download-idle state.
    dfu_get_status(record, status);
    ASSERT_EQ(status.bState, STATE_DFU_DOWNLOAD_BUSY);
    dfu_get_status(record, status);
    ASSERT_EQ(status.bState, STATE_DFU_DOWNLOAD_IDLE);
    EXPECT_EQ(dfu_abort(record.handle.get(), 0), 0);
    EXPECT_EQ(dfu_detach(record.handle.get(), 0, 1000), LIBUSB_ERROR_PIPE) << "not in DFU mode";

    const std::vector<sim::log_entry> all = device->control_requests();
    ASSERT_GE(all.size(), 5u);
    // Keeps the last five, whatever probing sent before: download, two status reads, abort,
    // detach. The refused detach is logged too, with its timeout of 1000 in wValue.
    const std::vector<sim::log_entry> log(all.end() - 5, all.end());
    const auto& download = log[0];
    EXPECT_EQ(download.setup.request_type, 0x21);
    EXPECT_EQ(download.setup.request, 1);
    EXPECT_EQ(download.setup.value, 0);
    EXPECT_EQ(download.data, sim::bytes({1, 2, 3}));
    EXPECT_EQ(log[1].setup.request_type, 0xa1);
    EXPECT_EQ(log[1].setup.request, 3);
    EXPECT_EQ(log[1].setup.length, 6);
    EXPECT_EQ(log[3].setup.request, 6);
    EXPECT_EQ(log[4].setup.request, 0);
    EXPECT_EQ(log[4].setup.value, 1000);
}

TEST_F(Requests, AbortToIdleReturnsAtOnceFromAnIdleDevice) {
    dfu_interface& record = open({});
    EXPECT_EQ(dfu_abort_to_idle(ctx, record), 6);
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(Requests, AbortToIdleEndsTheCallWhenTheDeviceStaysOut) {
    struct case_row {
        sim::fault fault;
        const char* message;
    };
    const case_row cases[] = {
        {{sim::dfu_abort, sim::fault_effect::stall, 0}, "Error sending dfu abort request\n"},
        {{sim::dfu_getstatus, sim::fault_effect::stall, 0}, "Error during abort get_status\n"},
        {{sim::dfu_getstatus, sim::fault_effect::short_reply, 0, 1, 6 - 1},
         "Failed to enter idle state on abort\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.message);
        dfu_interface& record = open({});
        device->inject(row.fault);
        const output_capture capture;
        // A fatal error arrives as an engine_exit exception carrying the exit status. A plain
        // return would let the caller go on with a device that is not idle.
        try {
            dfu_abort_to_idle(ctx, record);
            ADD_FAILURE() << "returned";
        } catch (const engine_exit& exit) {
            EXPECT_EQ(exit.result.status, 1);
        }
        EXPECT_EQ(capture.stderr_text(), row.message);
        close();
    }
}

// The short state name is null outside 0 to 10, so a caller has to check before printing it; the
// other two functions fall back to a fixed text.
TEST(StateAndStatusTexts, NamesAndMessages) {
    EXPECT_STREQ(dfu_state_to_string(4), "dfuDNBUSY");
    EXPECT_STREQ(dfu_state_to_human_readable(4), "Unknown State");
    EXPECT_STREQ(dfu_state_to_string(10), "dfuERROR");
    EXPECT_EQ(dfu_state_to_string(11), nullptr);
    EXPECT_EQ(dfu_state_to_string(-1), nullptr);
    EXPECT_STREQ(dfu_state_to_human_readable(-1), "Unknown State");
    EXPECT_STREQ(dfu_state_to_human_readable(8), "Manifest Wait Reset");
    EXPECT_STREQ(dfu_status_to_string(3), "Device is unable to write memory");
    EXPECT_STREQ(dfu_status_to_string(15), "Device stalled an unexpected request");
    EXPECT_STREQ(dfu_status_to_string(16), "INVALID");
    EXPECT_STREQ(dfu_status_to_string(-1), "INVALID");
}

} // namespace
