// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using bytes = std::vector<uint8_t>;

struct alternate_setting {
    uint8_t interface_class = 0xff;
    uint8_t interface_subclass = 0;
    uint8_t interface_protocol = 0;
    std::optional<std::string> name; // ASCII; gets its own string index
    bytes extra;                     // class-specific bytes after the interface descriptor
};

struct usb_interface {
    std::vector<alternate_setting> alternates{alternate_setting{}};
};

struct configuration {
    uint8_t value = 1;
    uint8_t attributes = 0x80;
    uint8_t max_power = 50;
    bytes extra; // class-specific bytes after the configuration descriptor
    std::vector<usb_interface> interfaces{usb_interface{}};
};

// Everything a device tells about itself: its descriptors and its string table.
// String indices are fixed so tests can predict them: manufacturer 1, product 2, serial number 3,
// then the interface names in the order they appear (0 where a string is absent).
struct device_config {
    uint16_t usb_version = 0x0200;
    uint8_t device_class = 0;
    uint8_t device_subclass = 0;
    uint8_t device_protocol = 0;
    uint8_t max_packet_size0 = 64;
    uint16_t vendor_id = 0x1209;
    uint16_t product_id = 0x0001;
    uint16_t device_version = 0x0100;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial_number;
    std::vector<configuration> configurations{configuration{}};
    std::vector<uint16_t> language_ids{0x0409};
    // Raw replies by string index (0 = LANGID table); they replace what the table would give.
    std::map<uint8_t, bytes> raw_strings;
    // Reply to GET_DESCRIPTOR(0x21, index 0); none means the request stalls.
    std::optional<bytes> functional_descriptor_reply;
};

inline constexpr uint8_t manufacturer_string_index = 1;
inline constexpr uint8_t product_string_index = 2;
inline constexpr uint8_t serial_string_index = 3;
inline constexpr uint8_t first_interface_string_index = 4;

bytes device_descriptor(const device_config& config);
bytes configuration_descriptor(const device_config& config, std::size_t configuration_index);
// The string descriptor for an index as the device answers it, or none (the request stalls).
std::optional<bytes> string_descriptor(const device_config& config, uint8_t index);

// bLength, bDescriptorType 3, then the UTF-16LE code units.
bytes encode_string_descriptor(const std::u16string& text);

struct dfu_functional {
    uint8_t attributes = 0;
    uint16_t detach_timeout_ms = 1000;
    uint16_t transfer_size = 1024;
    uint16_t dfu_version = 0x0110;
};

// The 9-byte DFU functional descriptor. A length cuts it short or pads it with zero bytes;
// bLength always states that length.
bytes dfu_functional_descriptor(const dfu_functional& fields,
                                std::optional<std::size_t> length = std::nullopt);

} // namespace sim
