// SPDX-License-Identifier: MIT
#include "sim/selftest/raw_usb.h"

#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

namespace sim::raw {
namespace {

// Checks that descriptors reach a libusb host as configured, both well-formed ones and bytes that
// break the descriptor rules. Tests start from described_device(), change the fields under test,
// and let the fixture plug the device and open it by the two ids below. The replies are then read
// through libusb's parsed descriptors or as raw control transfers, and compared with literal bytes
// or with the simulator's own encoders. The last two tests need no device and pin down those
// encoders byte by byte.
constexpr uint16_t vendor = 0x1209;
constexpr uint16_t product_id = 0x0abc;

device_config described_device() {
    device_config config;
    config.vendor_id = vendor;
    config.product_id = product_id;
    // Binary-coded decimal, as bcdDevice is: 0x0217 reads as version 2.17.
    config.device_version = 0x0217;
    config.max_packet_size0 = 8;
    config.manufacturer = "Tolvek";
    config.product = "Bench";
    config.serial_number = "SN42";
    return config;
}

// Keeps the bus to one device, so the lookup by vendor and product id cannot find another one. A
// configuration passed in must keep both ids from described_device(), or the open finds nothing.
class Descriptors : public bench_test {
  protected:
    handle plug_and_open(const device_config& config) {
        bus.plug<usb_device>("1-1", config);
        return open(vendor, product_id);
    }
};

TEST_F(Descriptors, DeviceDescriptorCarriesTheConfiguredFields) {
    device_config config = described_device();
    config.configurations.push_back(configuration{});
    config.configurations[1].value = 2;
    const handle h = plug_and_open(config);
    ASSERT_TRUE(h);

    libusb_device_descriptor descriptor{};
    // libusb answers this from the descriptor it has already read, whereas the control transfer
    // further down asks the device itself.
    ASSERT_EQ(libusb_get_device_descriptor(libusb_get_device(h.get()), &descriptor), 0);

    EXPECT_EQ(descriptor.bcdDevice, 0x0217);
    EXPECT_EQ(descriptor.bMaxPacketSize0, 8);
    // The count follows the list: the default configuration plus the one added above.
    EXPECT_EQ(descriptor.bNumConfigurations, 2);
    EXPECT_EQ(descriptor.iSerialNumber, serial_string_index);
    bytes reply;
    // Asking for 64 bytes still returns 18, because the reply ends with the descriptor and is not
    // padded.
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0100, 0, 64, reply), 18);
    EXPECT_EQ(reply, device_descriptor(config));
}

TEST_F(Descriptors, NoSerialNumberGivesStringIndexZero) {
    device_config config = described_device();
    config.serial_number.reset();
    const handle h = plug_and_open(config);
    ASSERT_TRUE(h);

    libusb_device_descriptor descriptor{};
    ASSERT_EQ(libusb_get_device_descriptor(libusb_get_device(h.get()), &descriptor), 0);
    EXPECT_EQ(descriptor.iSerialNumber, 0);
    bytes reply;
    // wValue 0x0303 asks for a string descriptor (type 3) at index 3. No string is there, so the
    // device stalls, which libusb reports as LIBUSB_ERROR_PIPE.
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0303, 0x0409, 255, reply), LIBUSB_ERROR_PIPE);
}

// Well-formed class-specific bytes that libusb hands to the host as "extra".
struct extras_case {
    std::string name;
    // Placed between the configuration descriptor and the first interface; libusb returns it as
    // the configuration's `extra`. Empty where a case is only about the interface.
    bytes after_configuration;
    bytes after_interface;
};

// Prints the case name, as the byte vectors would say little in a failure message.
void PrintTo(const extras_case& c, std::ostream* out) {
    *out << c.name;
}

class WellFormedExtras : public Descriptors, public ::testing::WithParamInterface<extras_case> {};

// In each case the first byte of a descriptor equals its real length (9, 12, 7 or 4), which lets
// libusb step over types it does not know. The names become part of the test names, so they must
// be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, WellFormedExtras,
    ::testing::Values(
        extras_case{"dfu_functional", {}, dfu_functional_descriptor({0x0b, 255, 2048, 0x011a})},
        extras_case{"extended_functional", {}, dfu_functional_descriptor({}, 12)},
        extras_case{"short_functional", {}, dfu_functional_descriptor({}, 7)},
        extras_case{"both_places", {4, 0x24, 1, 2}, dfu_functional_descriptor({})}),
    [](const auto& info) { return info.param.name; });

TEST_P(WellFormedExtras, ComeThroughLibusbByteExact) {
    device_config config = described_device();
    // Only the second alternate setting gets interface bytes, so the test also shows that libusb
    // attaches them to the right setting.
    config.configurations[0].extra = GetParam().after_configuration;
    config.configurations[0].interfaces = {usb_interface{
        {{0xfe, 1, 2, "first", {}}, {0xfe, 1, 2, "second", GetParam().after_interface}}}};
    const handle h = plug_and_open(config);
    ASSERT_TRUE(h);

    libusb_config_descriptor* raw_config = nullptr;
    ASSERT_EQ(libusb_get_active_config_descriptor(libusb_get_device(h.get()), &raw_config), 0);
    const config_ptr parsed(raw_config);

    EXPECT_EQ(bytes(parsed->extra, parsed->extra + parsed->extra_length),
              GetParam().after_configuration);
    ASSERT_EQ(parsed->bNumInterfaces, 1);
    ASSERT_EQ(parsed->interface[0].num_altsetting, 2);
    const libusb_interface_descriptor& second = parsed->interface[0].altsetting[1];
    EXPECT_EQ(second.bAlternateSetting, 1);
    EXPECT_EQ(second.bInterfaceProtocol, 2);
    EXPECT_EQ(bytes(second.extra, second.extra + second.extra_length), GetParam().after_interface);
    // The first setting must stay empty: bytes that follow the second one may not be credited to
    // it.
    EXPECT_EQ(parsed->interface[0].altsetting[0].extra_length, 0);
}

// Raw bytes that a host parser must cope with; GET_DESCRIPTOR returns them unchanged.
class RawConfiguration : public Descriptors, public ::testing::WithParamInterface<bytes> {};

// The first byte claims a length the data may not have: 0, which would never move a parser
// forward, 9 with 3 bytes present, and 40 with 5. {2, 0x21} is consistent but holds nothing beyond
// its two-byte header.
INSTANTIATE_TEST_SUITE_P(Descriptors, RawConfiguration,
                         ::testing::Values(bytes{0}, bytes{9, 0x21, 0x0b}, bytes{2, 0x21},
                                           bytes{40, 0x21, 1, 2, 3}));

TEST_P(RawConfiguration, ExtraBytesArriveByteExactThroughGetDescriptor) {
    device_config config = described_device();
    config.configurations[0].interfaces[0].alternates[0].extra = GetParam();
    const handle h = plug_and_open(config);
    ASSERT_TRUE(h);

    bytes reply;
    // wValue 0x0200 asks for configuration 0 as raw bytes, past libusb's parser, which might
    // reject or shorten them.
    const int length = control_in(h.get(), 0x80, 6, 0x0200, 0, 255, reply);

    // 9 bytes of configuration descriptor, 9 of the single interface and then the extra bytes: the
    // five-byte case gives 23.
    EXPECT_EQ(length, static_cast<int>(9 + 9 + GetParam().size()));
    EXPECT_EQ(reply, configuration_descriptor(config, 0));
    EXPECT_EQ(bytes(reply.end() - static_cast<long>(GetParam().size()), reply.end()), GetParam());
}

TEST_F(Descriptors, TableStringsReadAsAscii) {
    device_config config = described_device();
    config.configurations[0].interfaces[0].alternates[0].name =
        "@Internal Flash  /0x08000000/064*0002Kg";
    const handle h = plug_and_open(config);
    ASSERT_TRUE(h);

    // Turns a failed read into the text "error", so that present and missing strings can be
    // compared in the same way.
    const auto ascii = [&](uint8_t index) {
        unsigned char text[256] = {};
        const int length = libusb_get_string_descriptor_ascii(h.get(), index, text, sizeof text);
        return length < 0 ? std::string("error")
                          : std::string(reinterpret_cast<char*>(text), length);
    };
    EXPECT_EQ(ascii(manufacturer_string_index), "Tolvek");
    EXPECT_EQ(ascii(product_string_index), "Bench");
    EXPECT_EQ(ascii(serial_string_index), "SN42");
    EXPECT_EQ(ascii(first_interface_string_index), "@Internal Flash  /0x08000000/064*0002Kg");
    // Only one interface has a name, so the index after it is not assigned.
    EXPECT_EQ(ascii(first_interface_string_index + 1), "error");
}

TEST_F(Descriptors, LanguageTableListsTheConfiguredLanguages) {
    device_config config = described_device();
    config.language_ids = {0x0409, 0x0407};
    const handle h = plug_and_open(config);
    ASSERT_TRUE(h);

    bytes reply;
    // Index 0 is the language table: 2 header bytes and 2 for each language make 6. The ids are
    // sent low byte first, so 0x0407 arrives as 07 04.
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x0300, 0, 255, reply), 6);
    EXPECT_EQ(reply, (bytes{6, 3, 0x09, 0x04, 0x07, 0x04}));
}

// `raw` is the whole descriptor, header included, so a case can give a wrong length or type.
struct raw_string_case {
    std::string name;
    bytes raw;
};

void PrintTo(const raw_string_case& c, std::ostream* out) {
    *out << c.name;
}

class RawStrings : public Descriptors, public ::testing::WithParamInterface<raw_string_case> {};

// Each case breaks a different assumption of a string reader: a header of two bytes, type 3, a
// length that matches the data, characters that fit in one byte, and whole UTF-16 units. The euro
// sign case is a well-formed descriptor; only a conversion to a one-byte character set has trouble
// with it.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, RawStrings,
    ::testing::Values(raw_string_case{"too_short", {1}},
                      raw_string_case{"wrong_type", {6, 0x02, 'A', 0, 'B', 0}},
                      raw_string_case{"claims_more_than_sent", {20, 0x03, 'A', 0}},
                      raw_string_case{"above_latin1", encode_string_descriptor(u"T\u20acS")},
                      raw_string_case{"odd_length", {5, 0x03, 'A', 0, 'B'}}),
    [](const auto& info) { return info.param.name; });

TEST_P(RawStrings, ArriveExactlyAsGiven) {
    device_config config = described_device();
    // Takes the place of the encoded "SN42" at the same index, while the device descriptor still
    // points there.
    config.raw_strings[serial_string_index] = GetParam().raw;
    const handle h = plug_and_open(config);
    ASSERT_TRUE(h);

    unsigned char reply[255] = {};
    // This libusb call hands over the reply without interpreting it, unlike the ASCII variant,
    // which would reject or convert these strings.
    const int length =
        libusb_get_string_descriptor(h.get(), serial_string_index, 0x0409, reply, sizeof reply);

    // The length is what was sent, not what the first byte claims: the case that claims 20 gives
    // 4.
    ASSERT_EQ(length, static_cast<int>(GetParam().raw.size()));
    EXPECT_EQ(bytes(reply, reply + length), GetParam().raw);
}

TEST_F(Descriptors, FunctionalDescriptorRequestGetsTheConfiguredReply) {
    device_config config = described_device();
    config.functional_descriptor_reply = dfu_functional_descriptor({0x0d, 500, 1024, 0x0110});
    const handle h = plug_and_open(config);
    ASSERT_TRUE(h);

    bytes reply;
    // wValue 0x2100 asks for descriptor type 0x21, the DFU functional descriptor, directly instead
    // of as part of the configuration.
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x2100, 0, 9, reply), 9);
    // Two-byte fields are little-endian: 500 is 0x01f4 and arrives as f4 01, 1024 is 0x0400 and
    // arrives as 00 04.
    EXPECT_EQ(reply, (bytes{9, 0x21, 0x0d, 0xf4, 0x01, 0x00, 0x04, 0x10, 0x01}));
}

TEST_F(Descriptors, FunctionalDescriptorRequestStallsWithoutAReply) {
    // described_device() sets no functional descriptor reply, so the request is answered with a
    // stall.
    const handle h = plug_and_open(described_device());
    ASSERT_TRUE(h);

    bytes reply;
    EXPECT_EQ(control_in(h.get(), 0x80, 6, 0x2100, 0, 9, reply), LIBUSB_ERROR_PIPE);
}

TEST(DfuFunctionalDescriptor, LengthCutsOrPadsAndBLengthFollows) {
    const dfu_functional fields{0x0b, 0x1234, 0x0800, 0x011a};
    EXPECT_EQ(dfu_functional_descriptor(fields),
              (bytes{9, 0x21, 0x0b, 0x34, 0x12, 0x00, 0x08, 0x1a, 0x01}));
    // Cutting to 7 drops the last field, 0x011a, and padding to 11 adds two zeros. The first byte
    // is rewritten each time, so the result stays consistent with its own size.
    EXPECT_EQ(dfu_functional_descriptor(fields, 7), (bytes{7, 0x21, 0x0b, 0x34, 0x12, 0x00, 0x08}));
    EXPECT_EQ(dfu_functional_descriptor(fields, 11),
              (bytes{11, 0x21, 0x0b, 0x34, 0x12, 0x00, 0x08, 0x1a, 0x01, 0, 0}));
}

TEST(StringDescriptor, EncodesUtf16LittleEndian) {
    // Two characters give 2 + 2 * 2 = 6 bytes, with 0x20ac stored as ac 20. An empty string is
    // still a valid descriptor: the two-byte header alone.
    EXPECT_EQ(encode_string_descriptor(u"A\u20ac"), (bytes{6, 3, 'A', 0, 0xac, 0x20}));
    EXPECT_EQ(encode_string_descriptor(u""), (bytes{2, 3}));
}

} // namespace
} // namespace sim::raw
