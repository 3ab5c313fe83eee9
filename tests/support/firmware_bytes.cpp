// SPDX-License-Identifier: MIT
#include "support/firmware_bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Builds firmware images in memory for the tests and handles the files and directories they are
// written to. An image starts as the patterned bytes of raw_image, can get a prefix in front
// through concat, and is closed by with_suffix, whose last step is a CRC over everything before
// it. All multi-byte values go through append_le16, so the layout is little-endian on any host.
uint32_t stored_crc_of(const uint8_t* data, size_t length) {
    return ~static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(length)));
}

// The low byte goes first: 0x011A is appended as 1A 01. append_le32 relies on this when it sends
// the low half before the high half.
void append_le16(bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void append_le32(bytes& out, uint32_t value) {
    append_le16(out, static_cast<uint16_t>(value));
    append_le16(out, static_cast<uint16_t>(value >> 16));
}

// Each byte is widened to uint32_t before its shift; a plain uint8_t would be promoted to int, and
// a top byte of 0x80 or more would reach the sign bit.
uint32_t le32_at(const bytes& data, size_t offset) {
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 |
           static_cast<uint32_t>(data[offset + 3]) << 24;
}

// The bytes run 03, 0A, 11 and so on, repeating after 256, so equal sizes give equal images.
bytes raw_image(size_t size) {
    bytes image(size);
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

bytes firmware_image(size_t size) {
    constexpr uint32_t STACK_TOP = 0x20018000;
    constexpr uint32_t RESET_HANDLER = 0x08000401;
    bytes image = raw_image(size);
    bytes vectors;
    append_le32(vectors, STACK_TOP);
    append_le32(vectors, RESET_HANDLER);
    std::copy(vectors.begin(), vectors.end(), image.begin());
    return image;
}

bytes concat(bytes head, const bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Appends 16 bytes whatever fields.bLength says; a larger bLength therefore claims the last
// payload bytes as part of the suffix.
bytes with_suffix(bytes content, const suffix_fields& fields) {
    append_le16(content, fields.bcdDevice);
    append_le16(content, fields.idProduct);
    append_le16(content, fields.idVendor);
    append_le16(content, fields.bcdDFU);
    content.insert(content.end(), {0x55, 0x46, 0x44, fields.bLength});
    // The CRC is computed before append_le32 grows the vector, so it covers the bLength byte but
    // not itself.
    append_le32(content, stored_crc_of(content.data(), content.size()));
    return content;
}

bytes ti_stellaris_prefix(uint8_t address_low, uint8_t address_high, uint32_t length) {
    bytes prefix{0x01, 0x00, address_low, address_high};
    append_le32(prefix, length);
    return prefix;
}

// Always 16 bytes: two signature bytes, the block count in two, eight zeros and four 0xFF.
bytes nxp_lpc_prefix(uint8_t byte0, uint8_t byte1, uint16_t blocks) {
    bytes prefix{byte0, byte1};
    append_le16(prefix, blocks);
    prefix.insert(prefix.end(), 8, 0x00);
    prefix.insert(prefix.end(), 4, 0xFF);
    return prefix;
}

temporary_directory::temporary_directory() {
    // mkdtemp replaces the X's in place, so the name has to be a writable array.
    char name[] = "/tmp/zimflash-test-XXXXXX";
    if (!mkdtemp(name))
        throw std::runtime_error("mkdtemp failed");
    directory_ = name;
}

temporary_directory::~temporary_directory() {
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

void write_file(const std::string& path, const bytes& content) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
}

bytes read_file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
