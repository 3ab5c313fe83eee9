// SPDX-License-Identifier: MIT
#include "sim/selftest/raw_usb.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

namespace sim::raw {
namespace {

// Checks what a host sees through plain libusb when a simulated device misbehaves on control
// requests. Each test plugs one device, arms a fault or a request limit on it, opens a handle by
// vendor and product id, and then repeats GET_DESCRIPTOR(device), for which 18 means the whole
// descriptor came back. The parameterised cases list the results expected of consecutive requests;
// the other tests cover removal, clearing, a timeout and the request limit.
constexpr uint16_t vendor = 0x1209;
constexpr uint16_t product_id = 0x0f0f;
// The high byte of 0x0100 is the descriptor type (1, device) and the low byte the index, so
// requests for other descriptors do not match.
constexpr request_kind device_descriptor_request{0x80, 6, 0x0100};

struct fault_case {
    std::string name;
    fault injected;
    // The length also sets how many requests the test sends; positive entries are byte counts,
    // negative ones libusb errors.
    std::vector<int> results; // of consecutive GET_DESCRIPTOR(device) requests
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// fault_case.
void PrintTo(const fault_case& c, std::ostream* out) {
    *out << c.name;
}

// The TEST_F tests share this fixture but have no parameter of their own, so they must not call
// GetParam().
class Faults : public bench_test, public ::testing::WithParamInterface<fault_case> {
  protected:
    usb_device& plug() {
        device_config config;
        config.vendor_id = vendor;
        config.product_id = product_id;
        return bus.plug<usb_device>("1-1", config);
    }
};

// After the request and effect, a fault gives the matches to let pass, the times to fire (nullopt
// for no limit) and the reply length. With 1, 1 the first request passes, the second stalls and
// the third finds the fault spent: 18, LIBUSB_ERROR_PIPE, 18.
INSTANTIATE_TEST_SUITE_P(
    Faults, Faults,
    ::testing::Values(fault_case{"stall_twice",
                                 {device_descriptor_request, fault_effect::stall, 0, 2, 0},
                                 {LIBUSB_ERROR_PIPE, LIBUSB_ERROR_PIPE, 18, 18}},
                      fault_case{
                          "stall_always",
                          {device_descriptor_request, fault_effect::stall, 0, std::nullopt, 0},
                          {LIBUSB_ERROR_PIPE, LIBUSB_ERROR_PIPE, LIBUSB_ERROR_PIPE}},
                      fault_case{"stall_the_second",
                                 {device_descriptor_request, fault_effect::stall, 1, 1, 0},
                                 {18, LIBUSB_ERROR_PIPE, 18}},
                      fault_case{"no_device_once",
                                 {device_descriptor_request, fault_effect::no_device, 0, 1, 0},
                                 {LIBUSB_ERROR_NO_DEVICE, 18}},
                      fault_case{"short_reply",
                                 {device_descriptor_request, fault_effect::short_reply, 0, 1, 8},
                                 {8, 18}},
                      fault_case{"other_request_untouched",
                                 {{0x80, 6, 0x0200}, fault_effect::stall, 0, std::nullopt, 0},
                                 {18, 18}}),
    [](const auto& info) { return info.param.name; });

TEST_P(Faults, ShapeTheRequestsTheyMatch) {
    usb_device& device = plug();
    device.inject(GetParam().injected);
    const handle h = open(vendor, product_id);
    ASSERT_TRUE(h);

    std::vector<int> results;
    bytes reply;
    for (std::size_t i = 0; i < GetParam().results.size(); ++i)
        results.push_back(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply));

    EXPECT_EQ(results, GetParam().results);
    // Even the no_device effect only shapes the answer; the device stays plugged in.
    EXPECT_TRUE(device.present());
    // Faulted requests count too, because the device logs a request before it applies a fault.
    EXPECT_EQ(device.control_requests().size(), GetParam().results.size());
}

TEST_F(Faults, DisappearingAtTheThirdRequestLeavesTheBus) {
    usb_device& device = plug();
    device.inject({device_descriptor_request, fault_effect::disappear, 2, 1, 0});
    const handle h = open(vendor, product_id);
    ASSERT_TRUE(h);

    bytes reply;
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply), 18);
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply), 18);
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply), LIBUSB_ERROR_NO_DEVICE);

    EXPECT_FALSE(device.present());
    EXPECT_THAT(list(), ::testing::IsEmpty());
    // The handle is still open, yet both transfers and claims must now fail.
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(libusb_claim_interface(h.get(), 0), LIBUSB_ERROR_NO_DEVICE);
}

TEST_F(Faults, ClearedFaultsFireNoMore) {
    usb_device& device = plug();
    // Three firings are armed and one is used, so the later success comes from clearing and not
    // from a spent fault.
    device.inject({device_descriptor_request, fault_effect::stall, 0, 3, 0});
    const handle h = open(vendor, product_id);
    ASSERT_TRUE(h);
    bytes reply;
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply), LIBUSB_ERROR_PIPE);

    device.clear_faults();

    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply), 18);
}

// Takes the host's timeout in real time: keep this the only such case.
TEST_F(Faults, UnansweredRequestTimesOutAndTheNextOneIsServed) {
    usb_device& device = plug();
    device.inject({device_descriptor_request, fault_effect::no_answer, 0, 1, 0});
    const handle h = open(vendor, product_id);
    ASSERT_TRUE(h);

    unsigned char reply[18] = {};
    // Calls libusb directly because control_in() has a fixed timeout of 1000 ms; 20 ms keeps the
    // wait short.
    EXPECT_EQ(libusb_control_transfer(h.get(), 0x80, 6, 0x0100, 0, reply, sizeof reply, 20),
              LIBUSB_ERROR_TIMEOUT);
    EXPECT_EQ(libusb_control_transfer(h.get(), 0x80, 6, 0x0100, 0, reply, sizeof reply, 1000), 18);
}

} // namespace
} // namespace sim::raw

namespace sim::raw {
namespace {

TEST_F(Faults, RequestLimitAnswersAsDeviceGoneAndRecordsWhy) {
    usb_device& device = plug();
    device.set_request_limit(3);
    const handle h = open(vendor, product_id);
    ASSERT_TRUE(h);

    std::vector<int> results;
    bytes reply;
    for (int i = 0; i < 5; ++i)
        results.push_back(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply));

    EXPECT_THAT(results,
                ::testing::ElementsAre(18, 18, 18, LIBUSB_ERROR_NO_DEVICE, LIBUSB_ERROR_NO_DEVICE));
    // All five requests are counted, but the two over the limit are turned away before they reach
    // the log.
    EXPECT_EQ(device.requests_seen(), 5u);
    EXPECT_EQ(device.control_requests().size(), 3u);
    EXPECT_TRUE(device.present());
    EXPECT_THAT(
        bus.handler_failures(),
        ::testing::ElementsAre("request limit of 3 exceeded: the host seems stuck in a loop"));
    // Without this, TearDown() would fail the test for the failure it has just provoked.
    bus_failures_expected = true;
}

} // namespace
} // namespace sim::raw
