// SPDX-License-Identifier: MIT
#include "sim/selftest/raw_usb.h"
#include "sim/unprivileged_thread.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace sim::raw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the simulated USB bus from both ends: libusb calls show what a host program sees, and the
// device objects show what the simulator recorded. Tests plug devices built on product() into the
// fixture's bus, find them again by address or by vendor and product id, and compare the two
// views. Devices sharing a bus get different product ids where a test has to tell them apart.
// Handles are opened before an unplug, a re-enumeration or a reset, so that the tests show which
// of these events a handle survives.
device_config product(uint16_t product_id) {
    device_config config;
    config.vendor_id = 0x1209;
    config.product_id = product_id;
    return config;
}

// Two alternate settings on interface 0, one on interface 1.
device_config two_interfaces() {
    // Every test that opens this device looks it up by 0x0042, so the id here and the one given to
    // open() must change together.
    device_config config = product(0x0042);
    config.configurations[0].interfaces = {usb_interface{{{}, {}}}, usb_interface{}};
    return config;
}

using Bus = bench_test;

TEST_F(Bus, EmptyBusListsNoDevices) {
    EXPECT_THAT(list(), IsEmpty());
}

TEST_F(Bus, DevicesEnumerateWithTheirIdsAndAddressesInPlugOrder) {
    bus.plug<usb_device>("1-1", product(0x0101));
    bus.plug<usb_device>("1-2", product(0x0102));
    bus.plug<usb_device>("1-3.4", product(0x0103));

    ASSERT_EQ(list().size(), 3u);
    // Addresses start at 2 and rise by one per plug, so the expected id follows from the address:
    // address 4 is the third device, 0x0101 + 4 - 2 = 0x0103.
    for (const uint8_t address : {2, 3, 4}) {
        const auto device = at_address(address);
        ASSERT_TRUE(device) << "address " << int{address};
        EXPECT_EQ(device->bus_number, 1);
        EXPECT_EQ(device->vendor_id, 0x1209);
        EXPECT_EQ(device->product_id, 0x0101 + address - 2);
    }
}

// The hubs are plugged in list order before the device at `port`, so a parent must stand before
// its child ("1-3" before "1-3.4"). `numbers` is the port path libusb should report, from the
// outermost hub down to the device.
struct port_case {
    std::vector<std::string> hubs;
    std::string port;
    std::vector<uint8_t> numbers;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the port for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const port_case& c, std::ostream* out) {
    *out << c.port;
}

class PortNumbers : public bench_test, public ::testing::WithParamInterface<port_case> {};

// libusb follows a port path only through hubs that are on the bus.
INSTANTIATE_TEST_SUITE_P(Bus, PortNumbers,
                         ::testing::Values(port_case{{}, "1-1", {1}}, port_case{{}, "1-7", {7}},
                                           port_case{{"1-3"}, "1-3.4", {3, 4}},
                                           port_case{{"1-3", "1-3.4"}, "1-3.4.2", {3, 4, 2}},
                                           port_case{{}, "1-3.4", {4}}));

TEST_P(PortNumbers, FollowTheSysfsPath) {
    device_config hub = product(0x0ff0);
    // 9 is the USB class code for hubs.
    hub.device_class = 9;
    for (const std::string& port : GetParam().hubs)
        bus.plug<usb_device>(port, hub);
    const usb_device& device = bus.plug<usb_device>(GetParam().port, product(0x0101));

    const auto listed = at_address(device.address());

    ASSERT_TRUE(listed);
    // With its hub plugged, "1-3.4" gives {3, 4}. The last case plugs the same port without hub
    // "1-3", so the walk up the path ends at once and only {4} is left.
    EXPECT_EQ(listed->ports, GetParam().numbers);
}

TEST_F(Bus, PortsOutsideBusOneOrTakenTwiceAreRefused) {
    bus.plug<usb_device>("1-1", product(0x0101));
    // The three refusals have different causes: the port is taken, the bus is not bus 1, and port
    // 0 does not exist because USB ports count from 1. The first plug has to succeed for the first
    // refusal to mean anything.
    EXPECT_THROW(bus.plug<usb_device>("1-1", product(0x0102)), std::invalid_argument);
    EXPECT_THROW(bus.plug<usb_device>("2-1", product(0x0102)), std::invalid_argument);
    EXPECT_THROW(bus.plug<usb_device>("1-0", product(0x0102)), std::invalid_argument);
}

TEST_F(Bus, DevicePluggedWhileLibusbRunsIsListed) {
    // Listing the empty bus first makes libusb look before the device exists, so the second lookup
    // has to pick up a change rather than a first scan.
    EXPECT_THAT(list(), IsEmpty());
    const usb_device& device = bus.plug<usb_device>("1-1", product(0x0101));
    const auto listed = at_address(device.address());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->product_id, 0x0101);
}

TEST_F(Bus, UnpluggedDeviceLeavesTheListAndItsHandleReportsNoDevice) {
    usb_device& leaving = bus.plug<usb_device>("1-1", product(0x0101));
    bus.plug<usb_device>("1-2", product(0x0102));
    const handle open_handle = open(0x1209, 0x0101);
    ASSERT_TRUE(open_handle);

    // The handle is still open here, and the device object outlives the unplug: the test goes on
    // to ask it whether it is present.
    bus.unplug(leaving);

    EXPECT_FALSE(leaving.present());
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].product_id, 0x0102);
    bytes reply;
    // A GET_DESCRIPTOR request (6) for the 18-byte device descriptor (0x0100) serves as the probe,
    // since any live device answers it.
    EXPECT_EQ(control_in(open_handle.get(), 0x80, 6, 0x0100, 0, 18, reply), LIBUSB_ERROR_NO_DEVICE);
}

TEST_F(Bus, ReenumeratedDeviceComesBackAtANewAddressAndTheOldHandleIsDead) {
    usb_device& device = bus.plug<usb_device>("1-1", product(0x0101));
    const uint8_t first_address = device.address();
    const handle old_handle = open(0x1209, 0x0101);
    ASSERT_TRUE(old_handle);

    bus.reenumerate(device);

    EXPECT_GT(device.address(), first_address);
    EXPECT_EQ(device.enumerations(), 2u);
    EXPECT_FALSE(at_address(first_address));
    EXPECT_TRUE(at_address(device.address()));
    // Node names have three digits. The literal "00" pads a one-digit address only, so this line
    // needs addresses below 10: address 3 gives /dev/bus/usb/001/003.
    EXPECT_EQ(bus.node_of(device), "/dev/bus/usb/001/00" + std::to_string(device.address()));
    bytes reply;
    // Coming back on the same port does not revive the old handle. It belongs to the former
    // address, and only a fresh open reaches the device again.
    EXPECT_EQ(control_in(old_handle.get(), 0x80, 6, 0x0100, 0, 18, reply), LIBUSB_ERROR_NO_DEVICE);
    const handle new_handle = open(0x1209, 0x0101);
    ASSERT_TRUE(new_handle);
    EXPECT_EQ(control_in(new_handle.get(), 0x80, 6, 0x0100, 0, 18, reply), 18);
}

using DeniedAccess = bench_test;

// libusb_open's result for the device at this address.
int open_result(libusb_context* usb, uint8_t address) {
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(usb, &devices);
    // This result stands when no listed device has the address, and also when listing fails: a
    // negative count skips the loop.
    int result = LIBUSB_ERROR_NOT_FOUND;
    for (ssize_t i = 0; i < count; ++i) {
        if (libusb_get_device_address(devices[i]) != address)
            continue;
        // Only the result matters, so a successful open is closed at once and leaves no handle
        // behind.
        libusb_device_handle* opened = nullptr;
        result = libusb_open(devices[i], &opened);
        if (result == LIBUSB_SUCCESS)
            libusb_close(opened);
    }
    libusb_free_device_list(devices, 1);
    return result;
}

TEST_F(DeniedAccess, AnUnprivilegedThreadCannotOpenTheDeviceAlsoAfterItReenumerates) {
    usb_device& denied = bus.plug<usb_device>("1-1", product(0x0101));
    const usb_device& allowed = bus.plug<usb_device>("1-2", product(0x0102));
    bus.deny_access(denied);
    // Must stay alive to the end of the test, because its effect ends with its scope and both
    // rounds of opens need it.
    const unprivileged_thread unprivileged;

    // Denied access does not hide a device: it is still listed, and only opening it fails.
    EXPECT_EQ(list().size(), 2u);
    EXPECT_EQ(open_result(usb(), denied.address()), LIBUSB_ERROR_ACCESS);
    EXPECT_EQ(open_result(usb(), allowed.address()), LIBUSB_SUCCESS);

    bus.reenumerate(denied);

    // The device now has a new address and with it a new node, so the denial has to be carried
    // over to that node.
    EXPECT_EQ(open_result(usb(), denied.address()), LIBUSB_ERROR_ACCESS);
}

TEST_F(DeniedAccess, RootOpensItAgainOnceTheThreadIsPrivilegedAgain) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can open a read-only node for writing";
    const usb_device& denied = bus.plug<usb_device>("1-1", product(0x0101));
    bus.deny_access(denied);
    { const unprivileged_thread unprivileged; }

    // The temporary object in the block above is already destroyed, so the thread has its
    // privileges back. The node is still denied, and the open succeeds because root passes the
    // permission check.
    EXPECT_EQ(open_result(usb(), denied.address()), LIBUSB_SUCCESS);
}

TEST_F(Bus, InterfaceClaimsAndAlternateSettingsAreRememberedAndLogged) {
    usb_device& device = bus.plug<usb_device>("1-1", two_interfaces());
    const handle h = open(0x1209, 0x0042);
    ASSERT_TRUE(h);

    // The claim has to come first: libusb refuses to change the alternate setting of an interface
    // the handle has not claimed.
    EXPECT_EQ(libusb_claim_interface(h.get(), 0), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_set_interface_alt_setting(h.get(), 0, 1), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_release_interface(h.get(), 0), LIBUSB_SUCCESS);

    // Releasing the interface does not put the setting back to 0, and interface 1 is untouched by
    // the change on interface 0.
    EXPECT_EQ(device.alternate_setting(0), 1);
    EXPECT_EQ(device.alternate_setting(1), 0);
    const auto log = device.log();
    // Exactly three entries: opening the device adds none, so the indexes below can be fixed.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, event_kind::claim);
    EXPECT_EQ(log[1].kind, event_kind::set_interface);
    EXPECT_EQ(log[1].value, 1u);
    EXPECT_EQ(log[2].kind, event_kind::release);
}

// The bench sees a close on umockdev's worker thread a moment after libusb_close returns.
TEST_F(Bus, OpenHandlesAreCountedUntilTheyAreClosed) {
    const usb_device& device = bus.plug<usb_device>("1-1", two_interfaces());
    bus.plug<usb_device>("1-2", product(0x0101));
    handle first = open(0x1209, 0x0042);
    handle second = open(0x1209, 0x0042);
    const handle other = open(0x1209, 0x0101);
    ASSERT_TRUE(first && second && other);
    // The count is per device: the third handle, open on the other device, is not included.
    EXPECT_EQ(bus.open_handles(device), 2u);

    first.reset();
    second.reset();

    // Polls for at most 500 * 10 ms = 5 s, and stops as soon as the count reaches 0.
    for (int wait = 0; wait < 500 && bus.open_handles(device) != 0; ++wait)
        usleep(10000);
    EXPECT_EQ(bus.open_handles(device), 0u);
}

TEST_F(Bus, ADeviceWithoutLoggingKeepsNoLogButAnswers) {
    usb_device& device = bus.plug<usb_device>("1-1", product(0x0101));
    device.set_logging(false);
    const handle h = open(0x1209, 0x0101);
    ASSERT_TRUE(h);
    bytes reply;

    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply), 18);
    EXPECT_EQ(libusb_claim_interface(h.get(), 0), LIBUSB_SUCCESS);

    EXPECT_THAT(device.log(), IsEmpty());
    // The count goes on without the log. It covers the control transfer but not the claim, so it
    // is 1 and not 2.
    EXPECT_EQ(device.requests_seen(), 1u);
}

TEST_F(Bus, MissingInterfacesAndAlternateSettingsAreRefused) {
    usb_device& device = bus.plug<usb_device>("1-1", two_interfaces());
    const handle h = open(0x1209, 0x0042);
    ASSERT_TRUE(h);

    EXPECT_EQ(libusb_claim_interface(h.get(), 2), LIBUSB_ERROR_NOT_FOUND);
    // This claim must succeed, or the next call would return the same LIBUSB_ERROR_NOT_FOUND for
    // an unclaimed interface and prove nothing about the missing setting.
    ASSERT_EQ(libusb_claim_interface(h.get(), 1), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_set_interface_alt_setting(h.get(), 1, 1), LIBUSB_ERROR_NOT_FOUND);
    EXPECT_EQ(device.alternate_setting(1), 0);
}

TEST_F(Bus, ResetOfAnUnchangedDeviceKeepsItsHandleAndAddress) {
    usb_device& device = bus.plug<usb_device>("1-1", product(0x0101));
    const uint8_t address = device.address();
    const handle h = open(0x1209, 0x0101);
    ASSERT_TRUE(h);
    ASSERT_EQ(libusb_claim_interface(h.get(), 0), LIBUSB_SUCCESS);

    // libusb returns success only if the device comes back with the same descriptors. A changed
    // device would give LIBUSB_ERROR_NOT_FOUND and need a new handle.
    EXPECT_EQ(libusb_reset_device(h.get()), LIBUSB_SUCCESS);

    EXPECT_EQ(device.address(), address);
    bytes reply;
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0100, 0, 18, reply), 18);
    const auto log = device.log();
    // The claim is logged too, so the reset is searched for instead of being expected at a fixed
    // index.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const log_entry& e) { return e.kind == event_kind::reset; }));
}

TEST_F(Bus, SecondConfigurationCanBeSelected) {
    device_config config = product(0x0101);
    config.configurations.push_back(configuration{});
    // Configurations are selected by this value, not by their index: the one at index 1 answers to
    // 2.
    config.configurations[1].value = 2;
    usb_device& device = bus.plug<usb_device>("1-1", config);
    const handle h = open(0x1209, 0x0101);
    ASSERT_TRUE(h);

    EXPECT_EQ(libusb_set_configuration(h.get(), 2), LIBUSB_SUCCESS);

    EXPECT_EQ(device.active_configuration(), 2);
    int active = 0;
    // Asks through libusb as well, so that the host's view and the device's own state must agree.
    EXPECT_EQ(libusb_get_configuration(h.get(), &active), LIBUSB_SUCCESS);
    EXPECT_EQ(active, 2);
}

} // namespace
} // namespace sim::raw
