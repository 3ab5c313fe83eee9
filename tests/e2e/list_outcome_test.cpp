// SPDX-License-Identifier: MIT
// The list mode as the application polls it: how the call ended, devices that this user may not
// open, and what one poll asks of the TolvekStation.
#include "engine/call_outcome.h"
#include "engine/entry.h"
#include "sim/unprivileged_thread.h"
#include "support/engine_call.h"
#include "tolvekstation_fixture.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Runs the engine's list mode against simulated devices and checks, between the tests, what a call
// returns and prints, the outcome record it leaves behind, and the control requests a device
// logged. A test plugs devices into a bus, may deny access to some, calls the engine with
// command-line arguments, and reads last_engine_call_outcome() before the next call starts it
// afresh. Tests with denied devices go through call_unprivileged. The helpers build the
// descriptors, the expected error line and a tally of string requests.
constexpr uint8_t DFU_CLASS = 0xfe, DFU_SUBCLASS = 0x01, DFU_MODE_PROTOCOL = 2;

const sim::alternate_setting DFU_ALT{DFU_CLASS, DFU_SUBCLASS, DFU_MODE_PROTOCOL, "flash",
                                     sim::dfu_functional_descriptor({})};

// A DFU-mode device 1209:5a5b with the given interfaces.
sim::device_config dfu_mode_device(std::vector<sim::usb_interface> interfaces) {
    sim::device_config config;
    config.vendor_id = 0x1209;
    config.product_id = 0x5a5b;
    config.serial_number = "TS1";
    // Relies on a new device_config already holding one configuration, whose interfaces are
    // replaced here.
    config.configurations[0].interfaces = std::move(interfaces);
    return config;
}

std::string cannot_open_line(const char* ids, const sim::usb_device& device) {
    // The device number comes from the simulated device itself, so the expected text stays right
    // whatever else is plugged in before it.
    return "Cannot open DFU device " + std::string(ids) + " found on devnum " +
           std::to_string(device.address()) + " (LIBUSB_ERROR_ACCESS)\n";
}

// As the application's poll on a desktop without a udev rule for the device.
engine_call_output call_unprivileged(const std::vector<std::string>& arguments) {
    // Must stay a named object: an unnamed temporary would be destroyed before call_engine starts.
    // This one lives until the output has been built for the return, so it covers the whole call.
    const sim::unprivileged_thread unprivileged;
    return call_engine(arguments);
}

using ListOutcome = tolvekstation_fixture;

TEST_F(ListOutcome, ADeniedTolvekStationListsNothingAndIsCountedAsUnopened) {
    sim::dfuse_device& device = plug();
    bus.deny_access(device);

    const engine_call_output listed = call_unprivileged({"-d", "0483:df11", "-l"});

    // A denied device is no failure of the list: the result is a true count of zero, and only the
    // outcome record tells this apart from an empty bus.
    EXPECT_EQ(listed.result, 0);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, cannot_open_line("0483:df11", device));
    const engine_call_outcome& outcome = last_engine_call_outcome();
    EXPECT_TRUE(outcome.result_is_count);
    EXPECT_EQ(outcome.unopened_devices, 1u);
    EXPECT_EQ(outcome.last_open_error, LIBUSB_ERROR_ACCESS);
    // Opening failed, so not a single control request may have reached the device.
    EXPECT_TRUE(device.control_requests().empty());

    // An unknown option ends this call with 64 before it lists anything, so the one unopened
    // device of the previous call must be gone from the record.
    const engine_call_output refused = call_unprivileged({"-d", "0483:df11", "-l", "--bogus"});
    EXPECT_EQ(refused.result, 64);
    EXPECT_EQ(last_engine_call_outcome().unopened_devices, 0u) << "each call starts afresh";
    EXPECT_EQ(last_engine_call_outcome().last_open_error, 0);
}

TEST_F(ListOutcome, OnlyAListThatRanToItsEndReturnsACount) {
    plug();
    struct case_row {
        std::vector<std::string> arguments;
        int32_t result;
        bool result_is_count;
    };
    // Results 3 and 0 are counts only where the flag is true: -V also returns 0, but as a plain
    // success. The row with 1234:5678 names the pair twice because a lone pair leaves the DFU-mode
    // IDs at any, and the plugged device would then still be listed.
    const case_row cases[] = {
        {{"-d", "0483:df11", "-l"}, 3, true},
        {{"-d", "0483:df11", "-l", "-q"}, 3, true},
        {{"-d", "1234:5678,1234:5678", "-l"}, 0, true},
        {{"-d", "0483:df11", "-l", "--cfg", "3x"}, 64, false},
        {{"-d", "0483:df11", "-l", "--frobnicate"}, 64, false},
        {{"-d", "0483:df11"}, 64, false},
        {{"-V"}, 0, false},
        {{"-d", "0483:df11", "-U", files.path("present")}, 74, false},
    };
    // The -U row expects 74 because its target already exists, so the file has to be written
    // before the loop.
    write_file(files.path("present"), {1});
    for (const case_row& row : cases) {
        SCOPED_TRACE(::testing::PrintToString(row.arguments));
        EXPECT_EQ(call_engine(row.arguments).result, row.result);
        EXPECT_EQ(last_engine_call_outcome().result_is_count, row.result_is_count);
        EXPECT_EQ(last_engine_call_outcome().unopened_devices, 0u);
        engine_context& ctx = default_engine_context();
        // IDs given with -d outlive the call; -1 stands for any, so each row starts without the
        // previous row's filter.
        ctx.match_vendor = ctx.match_product = ctx.match_vendor_dfu = ctx.match_product_dfu = -1;
    }
}

// A device is counted once, however often probing meets it; the messages stay as they were, one
// per interface, and the devices that the call does not match are never opened.
TEST_F(ListOutcome, EachDeniedDeviceCountsOnceAndOnlyWhenItMatches) {
    sim::dfuse_device& tolvekstation = plug();
    // Two interfaces with one alternate setting each make probing meet this device twice, which
    // gives two messages but must add only one to the count.
    sim::usb_device& two_interfaces = bus.plug<sim::usb_device>(
        "1-5", dfu_mode_device({sim::usb_interface{{DFU_ALT}}, sim::usb_interface{{DFU_ALT}}}));
    bus.plug<sim::dfuse_device>("1-6", sim::tolvekstation());
    bus.deny_access(tolvekstation);
    bus.deny_access(two_interfaces);

    const engine_call_output listed = call_unprivileged({"-l"});

    EXPECT_EQ(listed.result, 3) << "the third device's alternate settings";
    const std::string denied_tolvekstation = cannot_open_line("0483:df11", tolvekstation);
    const std::string denied_two = cannot_open_line("1209:5a5b", two_interfaces);
    // libusb decides the order of the devices, so both orders pass, but the two lines of one
    // device must stay together.
    EXPECT_TRUE(listed.err == denied_tolvekstation + denied_two + denied_two ||
                listed.err == denied_two + denied_two + denied_tolvekstation)
        << listed.err;
    // Three error lines, yet two devices: one line from the first and two from the second.
    EXPECT_EQ(last_engine_call_outcome().unopened_devices, 2u);
    EXPECT_EQ(last_engine_call_outcome().last_open_error, LIBUSB_ERROR_ACCESS);

    // The IDs rule out the 1209:5a5b device and the path rules out the denied 0483:df11 one. Had
    // either been opened before matching, its error line and a non-zero count would show here.
    const engine_call_output unmatched =
        call_unprivileged({"-d", "0483:df11,0483:df11", "-p", "1-6", "-l"});
    EXPECT_EQ(unmatched.result, 3);
    EXPECT_EQ(unmatched.err, "");
    EXPECT_EQ(last_engine_call_outcome().unopened_devices, 0u);
}

// Tallies string descriptor reads by their wValue, which holds the descriptor type in the high
// byte and the string index in the low one: 0x0304 is string 4. Other control requests are left
// out.
std::map<uint16_t, int> string_requests(const sim::usb_device& device) {
    std::map<uint16_t, int> by_value;
    for (const sim::log_entry& entry : device.control_requests())
        if (entry.setup.request_type == 0x80 &&
            entry.setup.request == LIBUSB_REQUEST_GET_DESCRIPTOR &&
            (entry.setup.value >> 8) == LIBUSB_DT_STRING)
            ++by_value[entry.setup.value];
    return by_value;
}

TEST_F(ListOutcome, OnePollAsksForTheLanguagesAndTheSerialOnceAndEachNameOnce) {
    const sim::dfuse_device& device = plug();

    const engine_call_output listed = call_engine({"-d", "0483:df11", "-l"});

    EXPECT_EQ(listed.result, 3);
    // 0x0300 is the language table, 0x0303 the serial number, and 0x0304 to 0x0306 the names of
    // the three alternate settings. Comparing whole maps also fails on a read of any other string,
    // such as 0x0301.
    const std::map<uint16_t, int> expected = {
        {0x0300, 1}, {0x0303, 1}, {0x0304, 1}, {0x0305, 1}, {0x0306, 1}};
    EXPECT_EQ(string_requests(device), expected);
    for (const char* name :
         {"@Internal Flash  /0x08000000/256*002Kg", "@Option Bytes  /0x1FFFF800/01*016 e",
          "@System Memory /0x1FFFF000/01*002Ka"})
        EXPECT_TRUE(contains(listed.out, std::string("name=\"") + name + "\", serial=\"TS0001\"\n"))
            << listed.out;
}

// The serial number's reply is asked for once but judged for every alternate setting, so each one
// still reports what is wrong with it, as when each asked the device itself.
TEST(ListStrings, AKeptReplyReportsItsFaultForEveryAlternateSetting) {
    struct case_row {
        const char* what;
        uint8_t index;
        sim::bytes reply;
        std::string serial;
        std::string err_per_alt;
    };
    // The first reply claims 12 bytes but holds 8, a two-byte header and three characters, so the
    // serial is still readable. The second is a header without a language; both the name and the
    // serial need one, hence two messages for each alternate setting.
    const case_row cases[] = {
        {"a serial that claims more than it sends",
         sim::serial_string_index,
         {12, 3, 'T', 0, 'S', 0, '1', 0},
         "TS1",
         "Patching string descriptor 3 length (was 12, received 8)\n"},
        {"a broken language table",
         0,
         {2, 3},
         "UNKNOWN",
         "Broken LANGID string descriptor\nBroken LANGID string descriptor\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        // Three alternate settings on one interface, so the same kept serial reply is judged three
        // times.
        sim::device_config config =
            dfu_mode_device({sim::usb_interface{{DFU_ALT, DFU_ALT, DFU_ALT}}});
        config.raw_strings[row.index] = row.reply;
        sim::bus bus;
        const sim::usb_device& device = bus.plug<sim::usb_device>("1-1", config);

        const engine_call_output listed = call_engine({"-l"});

        EXPECT_EQ(listed.result, 3);
        EXPECT_EQ(listed.err, row.err_per_alt + row.err_per_alt + row.err_per_alt);
        EXPECT_TRUE(contains(listed.out, "serial=\"" + row.serial + "\"\n")) << listed.out;
        EXPECT_EQ(string_requests(device)[0x0300], 1);
        // At most one, not exactly one: with a broken language table the serial need not be
        // requested, and a missing key reads as 0.
        EXPECT_LE(string_requests(device)[0x0303], 1);
    }
}

} // namespace
