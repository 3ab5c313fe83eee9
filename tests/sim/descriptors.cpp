// SPDX-License-Identifier: MIT
#include "sim/descriptors.h"

#include <stdexcept>

namespace sim {
namespace {

// Descriptor type codes as USB and DFU define them; each is the second byte of its descriptor,
// after the length.
constexpr uint8_t device_type = 1;
constexpr uint8_t configuration_type = 2;
constexpr uint8_t string_type = 3;
constexpr uint8_t interface_type = 4;
constexpr uint8_t dfu_functional_type = 0x21;
constexpr std::size_t configuration_header_length = 9;
constexpr std::size_t interface_descriptor_length = 9;
constexpr std::size_t dfu_functional_length = 9;

// USB sends multi-byte fields low byte first: 0x1234 becomes 34 12.
void append_le16(bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xff));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void append(bytes& out, const bytes& tail) {
    out.insert(out.end(), tail.begin(), tail.end());
}

// Index 0 tells the host that there is no such string, so an unset text must not advertise its
// index.
uint8_t index_if(const std::optional<std::string>& text, uint8_t index) {
    return text ? index : 0;
}

// The order (configuration, interface, alternate setting) is the one in which
// configuration_descriptor() hands out string indices. Both must change together, or the host
// reads the name of another setting.
std::vector<std::string> interface_names(const device_config& config) {
    std::vector<std::string> names;
    for (const auto& configuration : config.configurations)
        for (const auto& interface : configuration.interfaces)
            for (const auto& alternate : interface.alternates)
                if (alternate.name)
                    names.push_back(*alternate.name);
    return names;
}

// The number of string indices a configuration uses up; settings without a name take none.
std::size_t named_alternates(const configuration& configuration) {
    std::size_t count = 0;
    for (const auto& interface : configuration.interfaces)
        for (const auto& alternate : interface.alternates)
            count += alternate.name ? 1 : 0;
    return count;
}

bytes interface_descriptor(uint8_t number, uint8_t alternate_number,
                           const alternate_setting& alternate, uint8_t string_index) {
    return {interface_descriptor_length,
            interface_type,
            number,
            alternate_number,
            0, // endpoints: everything goes through endpoint 0
            alternate.interface_class,
            alternate.interface_subclass,
            alternate.interface_protocol,
            string_index};
}

// Resolves an index to its text: the three fixed device strings first, then the names of the
// alternate settings. An unset text and an unknown index both give nullopt.
std::optional<std::string> table_string(const device_config& config, uint8_t index) {
    switch (index) {
    case manufacturer_string_index:
        return config.manufacturer;
    case product_string_index:
        return config.product;
    case serial_string_index:
        return config.serial_number;
    default:
        break;
    }
    const auto names = interface_names(config);
    const std::size_t position = index - first_interface_string_index;
    // For an index below the first interface string, the subtraction above wraps to a huge value;
    // the first test rejects it explicitly.
    if (index < first_interface_string_index || position >= names.size())
        return std::nullopt;
    return names[position];
}

bytes language_table(const std::vector<uint16_t>& language_ids) {
    // Two header bytes and two for each language: a single language gives a length of 4.
    bytes out{static_cast<uint8_t>(2 + 2 * language_ids.size()), string_type};
    for (const uint16_t id : language_ids)
        append_le16(out, id);
    return out;
}

} // namespace

// The fields follow the fixed order of the USB standard, and the 18 declared in the first byte
// must equal the bytes appended: 2 + 2 + 4 + 6 + 3 + 1.
bytes device_descriptor(const device_config& config) {
    bytes out{18, device_type};
    append_le16(out, config.usb_version);
    out.push_back(config.device_class);
    out.push_back(config.device_subclass);
    out.push_back(config.device_protocol);
    out.push_back(config.max_packet_size0);
    append_le16(out, config.vendor_id);
    append_le16(out, config.product_id);
    append_le16(out, config.device_version);
    out.push_back(index_if(config.manufacturer, manufacturer_string_index));
    out.push_back(index_if(config.product, product_string_index));
    out.push_back(index_if(config.serial_number, serial_string_index));
    out.push_back(static_cast<uint8_t>(config.configurations.size()));
    return out;
}

bytes configuration_descriptor(const device_config& config, std::size_t configuration_index) {
    // at() throws std::out_of_range for a configuration that does not exist.
    const configuration& wanted = config.configurations.at(configuration_index);
    // String indices run on across configurations. If configuration 0 has two named settings, the
    // first named one of configuration 1 gets first_interface_string_index + 2.
    std::size_t next_string = first_interface_string_index;
    for (std::size_t i = 0; i < configuration_index; ++i)
        next_string += named_alternates(config.configurations[i]);

    // The configuration's own extra bytes stand between its header and the first interface, where
    // libusb attributes them to the configuration.
    bytes body = wanted.extra;
    for (std::size_t number = 0; number < wanted.interfaces.size(); ++number) {
        const auto& alternates = wanted.interfaces[number].alternates;
        for (std::size_t alternate = 0; alternate < alternates.size(); ++alternate) {
            const auto& setting = alternates[alternate];
            // The counter moves only for a named setting, matching the list that interface_names()
            // builds.
            const uint8_t string_index = setting.name ? static_cast<uint8_t>(next_string++) : 0;
            append(body,
                   interface_descriptor(static_cast<uint8_t>(number),
                                        static_cast<uint8_t>(alternate), setting, string_index));
            // Must follow its own interface descriptor directly: a host assigns extra descriptors
            // to the setting that precedes them.
            append(body, setting.extra);
        }
    }
    bytes out{configuration_header_length, configuration_type};
    // The total covers the header and everything after it, which is why the body is built first.
    // One interface with a 9-byte functional descriptor gives 9 + 9 + 9 = 27, sent as 1b 00.
    append_le16(out, static_cast<uint16_t>(configuration_header_length + body.size()));
    // Counts interfaces, not alternate settings: one interface with three settings counts as 1.
    out.push_back(static_cast<uint8_t>(wanted.interfaces.size()));
    out.push_back(wanted.value);
    out.push_back(0); // no configuration string
    out.push_back(wanted.attributes);
    out.push_back(wanted.max_power);
    append(out, body);
    return out;
}

std::optional<bytes> string_descriptor(const device_config& config, uint8_t index) {
    // Raw strings take precedence over everything, including the language table at index 0, and
    // are returned unchanged, so a test can supply a malformed descriptor.
    if (const auto raw = config.raw_strings.find(index); raw != config.raw_strings.end())
        return raw->second;
    if (index == 0)
        return language_table(config.language_ids);
    const auto text = table_string(config, index);
    // nullopt, unlike an empty text, means that the device has no string at this index.
    if (!text)
        return std::nullopt;
    // Each char becomes one UTF-16 unit: "AB" is sent as 06 03 41 00 42 00.
    return encode_string_descriptor(std::u16string(text->begin(), text->end()));
}

bytes encode_string_descriptor(const std::u16string& text) {
    const std::size_t length = 2 + 2 * text.size();
    // The length must fit its single byte. 126 units take 254 bytes and pass; 127 would need 256
    // and throw.
    if (length > 0xff)
        throw std::length_error("string descriptor longer than 255 bytes");
    bytes out{static_cast<uint8_t>(length), string_type};
    for (const char16_t unit : text)
        append_le16(out, static_cast<uint16_t>(unit));
    return out;
}

// Without a length, the result is the full 9 bytes: 3 for length, type and attributes, then three
// 16-bit fields.
bytes dfu_functional_descriptor(const dfu_functional& fields, std::optional<std::size_t> length) {
    bytes out{dfu_functional_length, dfu_functional_type, fields.attributes};
    append_le16(out, fields.detach_timeout_ms);
    append_le16(out, fields.transfer_size);
    append_le16(out, fields.dfu_version);
    if (length) {
        // Cuts or zero-pads the finished descriptor: a length of 7 drops the DFU version, 12 adds
        // three zero bytes. The first byte is then set to the new length, so the descriptor stays
        // consistent with its size. A length of 0 leaves nothing to set.
        out.resize(*length, 0);
        if (!out.empty())
            out[0] = static_cast<uint8_t>(*length);
    }
    return out;
}

} // namespace sim
