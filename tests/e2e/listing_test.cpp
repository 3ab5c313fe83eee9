// SPDX-License-Identifier: MIT
// Probing and list mode against simulated devices on a simulated bus, through the real libusb.
#include "engine/engine_context.h"
#include "sim/bus.h"
#include "sim/dfu_device.h"
#include "support/capture.h"
#include "support/engine_call.h"
#include "usb/probe.h"
#include "usb/probe_context.h"

#include <gtest/gtest.h>

#include <libusb.h>

#include <string>
#include <vector>

namespace {

using sim::bytes;

// Checks which DFU interfaces probing finds, how it judges their descriptors and strings, and
// which of them list mode reports. The Listing tests plug devices into the fixture's bus and go
// through call_engine, comparing the returned count and the printed lines. The Probing tests call
// probe_devices through probe_devices_on, which builds a bus of its own, captures the output and
// copies the records before they are released. Match settings live in the default engine context
// and carry over between calls, so tests that make several calls either rely on that or reset them
// in between.
constexpr uint8_t APP_CLASS = 0xfe, DFU_SUBCLASS = 0x01;
constexpr uint8_t RUNTIME_PROTOCOL = 1, DFU_PROTOCOL = 2;

// The position in this list is the alternate setting's number, and the expected lines are built
// from the same index.
const std::vector<std::string> DFUSE_ALTERNATES = {
    "@Internal Flash  /0x08000000/064*0002Kg", "@Option Bytes  /0x1FFFF800/01*016 e",
    "@OTP Memory /0x1FFF7000/01*0001Ke", "@Device Feature/0xFFFF0000/01*004 e"};

sim::dfu_config dfuse_device() {
    sim::dfu_config config;
    config.vendor_id = 0x0483;
    config.dfu_product_id = 0xdf11;
    config.device_version = 0x2200;
    config.dfu_version = 0x011a;
    config.transfer_size = 2048;
    config.serial_number = "3276384E3331";
    config.alternate_names = DFUSE_ALTERNATES;
    return config;
}

// Builds the exact line printed for one alternate setting. Configuration 1 and interface 0 are
// fixed in the text, so it suits only devices whose DFU interface is the first one of that
// configuration. A line of 512 characters or more would be cut off by snprintf and fail the
// comparison.
std::string found_line(const char* mode, const char* ids, const char* version, int devnum,
                       const char* path, int alt, const std::string& name,
                       const std::string& serial) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "Found %s: [%s] ver=%s, devnum=%d, cfg=1, intf=0, path=\"%s\", alt=%d, "
                  "name=\"%s\", serial=\"%s\"\n",
                  mode, ids, version, devnum, path, alt, name.c_str(), serial.c_str());
    return line;
}

// A device with one DFU alternate setting whose descriptors a test shapes byte by byte.
sim::device_config dfu_mode_device(bytes functional_descriptor) {
    sim::device_config config;
    config.vendor_id = 0x1209;
    config.product_id = 0x5a5a;
    config.serial_number = "SN1";
    // An empty functional_descriptor leaves the configuration without one, which makes probing ask
    // the device instead. Tests that need another protocol overwrite the one set here.
    sim::alternate_setting alt{APP_CLASS, DFU_SUBCLASS, DFU_PROTOCOL, "flash",
                               std::move(functional_descriptor)};
    config.configurations[0].interfaces = {sim::usb_interface{{alt}}};
    return config;
}

class Listing : public ::testing::Test {
  protected:
    sim::bus bus;

    // Failures inside the simulated devices' handlers are collected by the bus; checking them here
    // makes them fail the test even when the engine's output looks right.
    void TearDown() override { EXPECT_EQ(bus.handler_failures(), std::vector<std::string>()); }
};

TEST_F(Listing, EmptyBusListsNothing) {
    const engine_call_output listed = call_engine({"-l"});
    EXPECT_EQ(listed.result, 0);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, "");

    // Waiting does not hold up a list: with -w the call prints its notice and still returns 0 on
    // an empty bus.
    const engine_call_output waiting = call_engine({"-l", "-w"});
    EXPECT_EQ(waiting.result, 0);
    EXPECT_EQ(waiting.out, "Waiting for device, exit with ctrl-C\n");
}

TEST_F(Listing, DfuseDeviceShowsEveryAlternateSettingWithItsName) {
    bus.plug<sim::dfu_device>("1-1", dfuse_device());

    const engine_call_output listed = call_engine({"-l"});

    EXPECT_EQ(listed.result, 4);
    std::string expected;
    // With a single device the order is fixed, so the four lines can be compared as one text, in
    // ascending order of alternate setting.
    for (int alt = 0; alt < 4; ++alt)
        expected += found_line("DFU", "0483:df11", "2200", 2, "1-1", alt, DFUSE_ALTERNATES[alt],
                               "3276384E3331");
    EXPECT_EQ(listed.out, expected);
    EXPECT_EQ(listed.err, "");
}

TEST_F(Listing, MatchSettingsPersistFromCallToCall) {
    bus.plug<sim::dfu_device>("1-1", dfuse_device());

    // Quiet suppresses the lines but not the count, so the result is still 4.
    EXPECT_EQ(call_engine({"-l", "-q"}).result, 4);
    const engine_call_output after_quiet = call_engine({"-l"});
    EXPECT_EQ(after_quiet.result, 4);
    EXPECT_EQ(after_quiet.out, "") << "quiet is never cleared";

    // Only one of the four alternate settings has number 0, so the count drops from 4 to 1.
    EXPECT_EQ(call_engine({"-a", "0", "-d", "0483:df11", "-l"}).result, 1);
    EXPECT_EQ(call_engine({"-l"}).result, 1) << "the alternate setting filter stays";

    // Both pairs are given because this device is in DFU mode and is matched by the second one; a
    // lone pair would leave that at any.
    EXPECT_EQ(call_engine({"-d", "1234:5678,1234:5678", "-l"}).result, 0);
    EXPECT_EQ(call_engine({"-l"}).result, 0) << "the IDs stay too";
    // The device does not have these runtime IDs, but the DFU-mode IDs are now any, so it matches
    // again. The count is 1 and not 4 because the filter on alternate setting 0 is still in force.
    EXPECT_EQ(call_engine({"-d", "1234:5678", "-l"}).result, 1)
        << "a later -d replaces all four IDs, the DFU-mode ones with any";
    EXPECT_EQ(default_engine_context().match_vendor_dfu, -1);
}

TEST_F(Listing, RuntimeAndDfuModeInterfacesMatchTheirOwnIdsAndSerials) {
    // One device of each kind, with different product IDs and serials, so that a count tells which
    // half of an option was applied to which mode.
    sim::dfu_config runtime;
    runtime.vendor_id = 0x1234;
    runtime.runtime_product_id = 0x5678;
    runtime.initial_state = sim::dfu_state::app_idle;
    runtime.serial_number = "RT1";
    bus.plug<sim::dfu_device>("1-1", runtime);
    sim::dfu_config dfu;
    dfu.vendor_id = 0x1234;
    dfu.dfu_product_id = 0x9999;
    dfu.serial_number = "DF1";
    bus.plug<sim::dfu_device>("1-2", dfu);

    struct case_row {
        std::vector<std::string> options;
        int32_t count;
    };
    // A lone -d pair binds only runtime interfaces and leaves DFU mode at any: 1234:5678 finds
    // both devices, 1234:9999 only the DFU one. A lone -S binds both modes, so RT1 finds one
    // device and nobody finds none. Empty halves differ too: an empty first pair in -d shuts the
    // runtime device out, while an empty half in -S accepts any serial, so \",DF1\" gives 2 and
    // \"DF1,\" gives 1.
    const case_row cases[] = {
        {{"-d", "1234:5678"}, 2},           {{"-d", "1234:9999"}, 1},
        {{"-d", ",1234:9999"}, 1},          {{"-d", "1234:5678,1234:0000"}, 1},
        {{"-d", "*:*", "-S", "RT1"}, 1},    {{"-d", "*:*", "-S", "RT1,DF1"}, 2},
        {{"-d", "*:*", "-S", ",DF1"}, 2},   {{"-d", "*:*", "-S", "DF1,"}, 1},
        {{"-d", "*:*", "-S", "nobody"}, 0},
    };
    for (const case_row& row : cases) {
        std::vector<std::string> arguments = row.options;
        arguments.push_back("-l");
        const engine_call_output listed = call_engine(arguments);
        EXPECT_EQ(listed.result, row.count) << ::testing::PrintToString(row.options);
        // The serial filters must not reach the next call. After the last row they would also hide
        // both devices from the list below, which gives no -S.
        default_engine_context().match_serial.reset();
        default_engine_context().match_serial_dfu.reset();
    }

    // libusb decides the order of the devices.
    const engine_call_output both = call_engine({"-d", "1234:5678", "-l"});
    // Device numbers follow the order of plugging, 2 and then 3, while the order of the lines is
    // left open.
    const std::string runtime_line =
        found_line("Runtime", "1234:5678", "0200", 2, "1-1", 0, "UNKNOWN", "RT1");
    const std::string dfu_line =
        found_line("DFU", "1234:9999", "0200", 3, "1-2", 0, "UNKNOWN", "DF1");
    EXPECT_TRUE(both.out == runtime_line + dfu_line || both.out == dfu_line + runtime_line)
        << both.out;
}

TEST_F(Listing, PathAndDeviceNumberFilter) {
    sim::dfu_config first;
    first.serial_number = "A";
    sim::dfu_config second;
    second.serial_number = "B";
    bus.plug<sim::dfu_device>("1-1", first);
    // The reference is kept to ask for the address later, so the test does not have to assume
    // which number the bus assigned.
    const sim::usb_device& behind_hub = bus.plug<sim::dfu_device>("1-4", second);

    const engine_call_output by_path = call_engine({"-p", "1-4", "-l"});
    EXPECT_EQ(by_path.result, 1);
    EXPECT_NE(by_path.out.find("path=\"1-4\""), std::string::npos) << by_path.out;
    EXPECT_NE(by_path.out.find("serial=\"B\""), std::string::npos) << by_path.out;

    // The path filter would otherwise still be set and pick the same device by itself, so the next
    // call would prove nothing about -n.
    default_engine_context().match_path = std::nullopt;
    const engine_call_output by_devnum =
        call_engine({"-n", std::to_string(behind_hub.address()), "-l"});
    EXPECT_EQ(by_devnum.result, 1);
    EXPECT_NE(by_devnum.out.find("serial=\"B\""), std::string::npos) << by_devnum.out;

    EXPECT_EQ(call_engine({"-n", "99", "-l"}).result, 0);
}

TEST_F(Listing, ADeviceBeyondEightPortsHasNoPath) {
    // libusb gives at most the eight port numbers that a path holds; the ninth level has none.
    std::string port = "1-1";
    // Plugs seven devices without a DFU interface, at levels one to seven, and adds one port
    // number per step. \"1-1\" holds one number, so after seven additions port names level eight.
    for (int depth = 1; depth < 8; ++depth, port += ".1")
        bus.plug<sim::usb_device>(port, sim::device_config{});
    sim::dfu_config eighth;
    eighth.serial_number = "eighth";
    bus.plug<sim::dfu_device>(port, eighth);
    sim::dfu_config ninth;
    ninth.serial_number = "ninth";
    bus.plug<sim::dfu_device>(port + ".1", ninth);

    // Twice: whichever order libusb lists them in, a path left from an earlier device would show.
    for (int call = 0; call < 2; ++call) {
        const engine_call_output listed = call_engine({"-l"});

        // The seven devices in between have no DFU interface and add nothing to the count.
        EXPECT_EQ(listed.result, 2);
        EXPECT_NE(listed.out.find("path=\"1-1.1.1.1.1.1.1.1\", alt=0, name=\"UNKNOWN\", "
                                  "serial=\"eighth\""),
                  std::string::npos)
            << listed.out;
        EXPECT_NE(listed.out.find("path=\"\", alt=0, name=\"UNKNOWN\", serial=\"ninth\""),
                  std::string::npos)
            << "not the path of another device: " << listed.out;
    }
}

// What probing found: the records' fields that a test looks at, and the output.
struct probe_outcome {
    // Holds copies, not pointers into the probe's list, because that list is released before the
    // test looks at the result.
    struct record {
        dfu_functional_descriptor func_descriptor;
        uint8_t mode_flags;
        std::string alt_name, serial_name;
    };
    std::vector<record> records;
    std::string out, err;
};

// Probes a bus holding the given devices, directly, with the match settings of `ctx`, so that
// tests can look at the records.
probe_outcome probe_devices_on(probe_context& ctx, const std::vector<sim::device_config>& devices,
                               const std::vector<sim::fault>& faults = {}) {
    // Declared first so that it outlives the libusb context: the devices are plugged in before
    // libusb_init and stay until after libusb_exit.
    sim::bus bus;
    int port = 1;
    for (const sim::device_config& config : devices) {
        // Ports are numbered from 1-1 in the order given, and every fault is injected into every
        // device, so a test with several devices cannot aim a fault at just one.
        sim::usb_device& device = bus.plug<sim::usb_device>("1-" + std::to_string(port++), config);
        for (const sim::fault& f : faults)
            device.inject(f);
    }
    EXPECT_EQ(libusb_init(&ctx.usb), 0);
    probe_outcome outcome;
    {
        // The inner block limits the capture to probing. The texts have to be read before it
        // closes, and the checks after it report to the normal output.
        const output_capture capture;
        probe_devices(ctx);
        outcome.out = capture.stdout_text();
        outcome.err = capture.stderr_text();
    }
    // Walks the linked list of interfaces from its root, so records has one entry per interface
    // record and keeps the list's order.
    for (const dfu_interface* r = ctx.dfu_root.get(); r; r = r->next_interface.get())
        outcome.records.push_back({r->func_descriptor, r->mode_flags, r->alt_name, r->serial_name});
    // The order matters: the records are copied above, the devices are let go next, and only then
    // is the libusb context they belong to closed. Clearing the pointer keeps the caller's ctx
    // from holding a context that no longer exists.
    disconnect_devices(ctx);
    libusb_exit(ctx.usb);
    ctx.usb = nullptr;
    EXPECT_EQ(bus.handler_failures(), std::vector<std::string>());
    return outcome;
}

probe_outcome probe_devices_on(const std::vector<sim::device_config>& devices,
                               const std::vector<sim::fault>& faults = {}) {
    // A fresh context carries no match settings from an earlier test.
    probe_context ctx;
    return probe_devices_on(ctx, devices, faults);
}

TEST(Probing, ShortAndLongFunctionalDescriptorsAreJudgedByTheirLength) {
    const bytes full = sim::dfu_functional_descriptor({0x0b, 255, 2048, 0x011a});
    // Twelve bytes with a matching length byte: the three extra ones must be ignored, not taken as
    // a fault.
    bytes twelve = full;
    twelve[0] = 12;
    twelve.insert(twelve.end(), {0xaa, 0xbb, 0xcc});
    const std::string judged_dfu_1_0 = "Error obtaining DFU functional descriptor\n"
                                       "Please report this as a bug!\n"
                                       "Warning: Assuming DFU version 1.0\n"
                                       "Warning: Transfer size can not be detected\n";
    struct case_row {
        const char* what;
        bytes descriptor;
        uint16_t version, transfer_size;
        std::string out, err;
    };
    // Nine bytes or more are taken as they are. Seven is the length of a descriptor without a
    // version field, so the version becomes 0x0100 and the transfer size of 2048 is kept. Eight
    // and six fit no known layout and lose the transfer size as well. The last row claims nine
    // bytes but has seven; the device then gives no descriptor of its own, so the size is 0
    // although the seven bytes held one.
    const case_row cases[] = {
        {"nine bytes", full, 0x011a, 2048, "", ""},
        {"twelve bytes", twelve, 0x011a, 2048, "", ""},
        {"seven bytes", sim::dfu_functional_descriptor({0x0b, 255, 2048, 0x011a}, 7), 0x0100, 2048,
         "Deducing device DFU version from functional descriptor length\n", ""},
        {"eight bytes", sim::dfu_functional_descriptor({0x0b, 255, 2048, 0x011a}, 8), 0x0100, 0,
         judged_dfu_1_0, ""},
        {"six bytes", sim::dfu_functional_descriptor({0x0b, 255, 2048, 0x011a}, 6), 0x0100, 0,
         judged_dfu_1_0, ""},
        // libusb drops a descriptor that runs past the configuration, so the device is asked.
        {"cut off by the end of the configuration", bytes(full.begin(), full.begin() + 7), 0x0100,
         0, "Deducing device DFU version from functional descriptor length\n",
         "Device has DFU interface, but has no DFU functional descriptor\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        const probe_outcome probed = probe_devices_on({dfu_mode_device(row.descriptor)});
        // Has to be an ASSERT, since the lines below index the first record; a failure ends the
        // whole test, including the rows still to come.
        ASSERT_EQ(probed.records.size(), 1u);
        EXPECT_EQ(probed.records[0].func_descriptor.bcdDFUVersion, row.version);
        EXPECT_EQ(probed.records[0].func_descriptor.wTransferSize, row.transfer_size);
        EXPECT_EQ(probed.out, row.out);
        EXPECT_EQ(probed.err, row.err);
    }
}

// libusb refuses a configuration whose class-specific descriptors hold a zero length byte, so the
// device is skipped like any whose configuration cannot be read. (The walk's own handling of a
// zero length byte is tested on raw bytes.)
TEST(Probing, AZeroLengthByteInTheExtrasSkipsTheDevice) {
    // The zero length byte is placed once among the configuration's own extras and once in the
    // interface's, there behind a well-formed four-byte descriptor.
    sim::device_config in_configuration = dfu_mode_device({});
    in_configuration.configurations[0].extra = {0, 0x21, 9};
    sim::device_config in_interface = dfu_mode_device({4, 0x24, 1, 2, 0, 0x21});

    for (const sim::device_config& config : {in_configuration, in_interface}) {
        const probe_outcome probed = probe_devices_on({config});
        EXPECT_TRUE(probed.records.empty());
        // The device is skipped without a word: no record, no warning and no error.
        EXPECT_EQ(probed.out, "");
        EXPECT_EQ(probed.err, "");
    }
}

TEST(Probing, DescriptorFromTheDeviceWhenTheConfigurationHasNone) {
    // Neither configuration holds a functional descriptor. The first device answers when asked for
    // it, while the second has no reply set and falls back to an assumed one.
    sim::device_config answering = dfu_mode_device({});
    answering.functional_descriptor_reply =
        sim::dfu_functional_descriptor({0x0f, 50, 1024, 0x0110});

    // libusb may list the devices in either order, so the serial tells which record belongs to the
    // device that answered.
    answering.serial_number = "answers";

    const probe_outcome probed = probe_devices_on({answering, dfu_mode_device({})});

    ASSERT_EQ(probed.records.size(), 2u);
    const bool answering_first = probed.records[0].serial_name == "answers";
    const dfu_functional_descriptor& answered =
        probed.records[answering_first ? 0 : 1].func_descriptor;
    EXPECT_EQ(answered.wTransferSize, 1024);
    EXPECT_EQ(answered.bcdDFUVersion, 0x0110);
    const dfu_functional_descriptor& stalled =
        probed.records[answering_first ? 1 : 0].func_descriptor;
    // The assumed descriptor has seven bytes, the length without a version field, which is why the
    // version is then deduced as 0x0100.
    EXPECT_EQ(stalled.bLength, 7);
    EXPECT_EQ(stalled.bcdDFUVersion, 0x0100);
    // One message on each stream, although two devices were probed: the one that answered causes
    // none.
    EXPECT_EQ(probed.err, "Device has DFU interface, but has no DFU functional descriptor\n");
    EXPECT_EQ(probed.out, "Deducing device DFU version from functional descriptor length\n");
}

TEST(Probing, AZeroLengthDescriptorFromTheDeviceIsJudgedShort) {
    sim::device_config config = dfu_mode_device({});
    // All nine bytes arrive and bytes 5 and 6 hold a transfer size of 0x0400, or 1024. The length
    // byte of 0 still counts as too short, so the recorded size is 0.
    config.functional_descriptor_reply = bytes{0, 0x21, 0x0f, 0, 0, 0, 4, 0x10, 0x01};

    const probe_outcome probed = probe_devices_on({config});

    ASSERT_EQ(probed.records.size(), 1u);
    EXPECT_EQ(probed.records[0].func_descriptor.bcdDFUVersion, 0x0100);
    EXPECT_EQ(probed.records[0].func_descriptor.wTransferSize, 0);
    EXPECT_EQ(probed.out, "Error obtaining DFU functional descriptor\n"
                          "Please report this as a bug!\n"
                          "Warning: Assuming DFU version 1.0\n"
                          "Warning: Transfer size can not be detected\n");
}

TEST(Probing, ADescriptorFromTheDeviceIsJudgedByTheBytesThatArrived) {
    const std::string judged_dfu_1_0 = "Error obtaining DFU functional descriptor\n"
                                       "Please report this as a bug!\n"
                                       "Warning: Assuming DFU version 1.0\n"
                                       "Warning: Transfer size can not be detected\n";
    const std::string none_err = "Device has DFU interface, but has no DFU functional descriptor\n";
    const std::string none_out = "Deducing device DFU version from functional descriptor length\n";
    struct case_row {
        const char* what;
        bytes reply;
        std::string out, err;
    };
    // The first two rows have the right type but fewer bytes than the nine claimed, so the arrived
    // length decides. With eight bytes the transfer size of 0x0400 is already there and is still
    // dropped. The other rows hold nothing recognisable as a functional descriptor, because the
    // type is wrong or did not arrive, and are treated as if the device had none.
    const case_row cases[] = {
        {"claims nine, delivers five", {9, 0x21, 0x0f, 0xe8, 0x03}, judged_dfu_1_0, ""},
        {"claims nine, delivers eight",
         {9, 0x21, 0x0f, 0xe8, 0x03, 0x00, 0x04, 0x10},
         judged_dfu_1_0,
         ""},
        {"another descriptor type",
         {9, 0x24, 0x0f, 0xe8, 0x03, 0x00, 0x04, 0x10, 0x01},
         none_out,
         none_err},
        {"a single byte", {9}, none_out, none_err},
        {"nothing", {}, none_out, none_err},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::device_config config = dfu_mode_device({});
        config.functional_descriptor_reply = row.reply;

        const probe_outcome probed = probe_devices_on({config});

        ASSERT_EQ(probed.records.size(), 1u);
        // Both paths end in the same version and size, so only the messages tell a short
        // descriptor from a missing one.
        EXPECT_EQ(probed.records[0].func_descriptor.bcdDFUVersion, 0x0100);
        EXPECT_EQ(probed.records[0].func_descriptor.wTransferSize, 0);
        EXPECT_EQ(probed.out, row.out);
        EXPECT_EQ(probed.err, row.err);
    }
}

TEST(Probing, ModeFollowsProtocolVersionAndTheTwoVendorExceptions) {
    const bytes dfuse = sim::dfu_functional_descriptor({0, 0, 1024, 0x011a});
    const bytes dfu_1_1 = sim::dfu_functional_descriptor({0, 0, 1024, 0x0110});
    struct case_row {
        const char* what;
        uint16_t vendor, product, bcd_device;
        uint8_t protocol;
        bytes descriptor;
        bool dfu_mode;
        uint16_t recorded_version;
    };
    // Protocol 2 means DFU mode and protocol 1 runtime. With protocol 0 the version decides:
    // 0x011a gives DFU mode, 0x0110 does not. The 0b0e and 1fc9:000c rows are in DFU mode against
    // that rule. In the last row the mode is still judged by 0x011a, and only then is the recorded
    // version lowered to 0x0110, so that order has to be kept.
    const case_row cases[] = {
        {"protocol 2", 0x1209, 1, 0x0100, 2, dfu_1_1, true, 0x0110},
        {"protocol 1", 0x1209, 1, 0x0100, 1, dfu_1_1, false, 0x0110},
        {"protocol 0 with DfuSe", 0x1209, 1, 0x0100, 0, dfuse, true, 0x011a},
        {"protocol 0 with DFU 1.1", 0x1209, 1, 0x0100, 0, dfu_1_1, false, 0x0110},
        {"0b0e with one interface", 0x0b0e, 1, 0x0100, 0, dfu_1_1, true, 0x0110},
        {"1fc9:000c protocol 1", 0x1fc9, 0x000c, 0x0100, 1, dfu_1_1, true, 0x0110},
        {"1eaf:0003 judged as DfuSe, recorded as 1.1", 0x1eaf, 0x0003, 0x0200, 0, dfuse, true,
         0x0110},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::device_config config = dfu_mode_device(row.descriptor);
        config.vendor_id = row.vendor;
        config.product_id = row.product;
        config.device_version = row.bcd_device;
        // Replaces the DFU-mode protocol that dfu_mode_device sets, so the row alone decides the
        // mode.
        config.configurations[0].interfaces[0].alternates[0].interface_protocol = row.protocol;
        const probe_outcome probed = probe_devices_on({config});
        ASSERT_EQ(probed.records.size(), 1u);
        EXPECT_EQ((probed.records[0].mode_flags & IF_FLAG_DFU_MODE) != 0, row.dfu_mode);
        // Holds for runtime and DFU-mode records alike.
        EXPECT_EQ(probed.records[0].mode_flags & IF_FLAG_SET_ALT, IF_FLAG_SET_ALT);
        EXPECT_EQ(probed.records[0].func_descriptor.bcdDFUVersion, row.recorded_version);
    }
}

TEST(Probing, MalformedStringsFallBackWithTheirMessages) {
    // This is string 4, the index that the expected messages name; the serial is string 3.
    const uint8_t name = sim::first_interface_string_index;
    struct case_row {
        const char* what;
        std::map<uint8_t, bytes> raw_strings;
        std::string alt_name, serial;
        std::string err;
    };
    // Of the 20 bytes claimed 12 arrive, which leaves five characters after the header. The bytes
    // 0x3a 0x26 form 0x263a, which is above 0xff and becomes a question mark. A length byte below
    // 2 is too short even when four bytes arrive. A bare header is valid but empty, so it reads
    // UNKNOWN without a message. Without a language neither string can be read, so the table's
    // error appears twice.
    const case_row cases[] = {
        {"claims 20 bytes, delivers 12",
         {{name, {20, 3, 'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 0}}},
         "ABCDE",
         "SN1",
         "Patching string descriptor 4 length (was 20, received 12)\n"},
        {"characters above 0xff", {{name, {8, 3, 'a', 0, 0x3a, 0x26, 'b', 0}}}, "a?b", "SN1", ""},
        {"too short", {{name, {1}}}, "UNKNOWN", "SN1", "String descriptor 4 too short\n"},
        {"bLength below 2",
         {{name, {0, 3, 'x', 0}}},
         "UNKNOWN",
         "SN1",
         "String descriptor 4 too short\n"},
        {"wrong type",
         {{name, {4, 2, 'x', 0}}},
         "UNKNOWN",
         "SN1",
         "Malformed string descriptor 4, type = 0x02\n"},
        {"header only", {{name, {2, 3}}}, "UNKNOWN", "SN1", ""},
        {"broken language table",
         {{0, {2, 3}}},
         "UNKNOWN",
         "UNKNOWN",
         "Broken LANGID string descriptor\nBroken LANGID string descriptor\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::device_config config = dfu_mode_device(sim::dfu_functional_descriptor({}));
        // Replaces the raw strings as a whole; an index that a row leaves out keeps the string
        // from the configuration, which is why most rows still expect SN1.
        config.raw_strings = row.raw_strings;
        const probe_outcome probed = probe_devices_on({config});
        ASSERT_EQ(probed.records.size(), 1u);
        EXPECT_EQ(probed.records[0].alt_name, row.alt_name);
        EXPECT_EQ(probed.records[0].serial_name, row.serial);
        EXPECT_EQ(probed.err, row.err);
    }
}

TEST(Probing, StalledStringsAndAMissingSerialReadUnknown) {
    sim::device_config config = dfu_mode_device(sim::dfu_functional_descriptor({}));
    config.serial_number = std::nullopt;
    probe_context ctx;
    // The fallback text takes part in matching: a device without a serial is found by a filter for
    // UNKNOWN.
    ctx.match_serial_dfu = "UNKNOWN";

    // The fault stalls only the request for string 4, the alternate setting's name. A serial that
    // the device does not have is no error, so the stalled name alone is reported.
    const probe_outcome probed = probe_devices_on(
        ctx, {config}, {{{0x80, 6, 0x0304}, sim::fault_effect::stall, 0, std::nullopt}});

    ASSERT_EQ(probed.records.size(), 1u);
    EXPECT_EQ(probed.records[0].alt_name, "UNKNOWN");
    EXPECT_EQ(probed.records[0].serial_name, "UNKNOWN");
    EXPECT_EQ(probed.err, "Failed to retrieve string descriptor 4\n");
}

TEST(Probing, ByteSerialQuirkTakesThePlainBytes) {
    sim::device_config config = dfu_mode_device(sim::dfu_functional_descriptor({}));
    config.vendor_id = 0x28e9;
    config.product_id = 0x0189;
    // For these IDs the bytes after the two-byte header are single characters that end at the
    // first zero, so the x behind it is dropped. Read as ordinary 16-bit units they would be
    // 0x4447, 0x3233 and 0x7800, all above 0xff, and the serial would be three question marks.
    config.raw_strings[sim::serial_string_index] = {8, 3, 'G', 'D', '3', '2', 0, 'x'};

    const probe_outcome probed = probe_devices_on({config});

    ASSERT_EQ(probed.records.size(), 1u);
    EXPECT_EQ(probed.records[0].serial_name, "GD32");
}

} // namespace
