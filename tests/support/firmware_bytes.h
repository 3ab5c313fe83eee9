// SPDX-License-Identifier: MIT
#pragma once

// Firmware files as tests build them, byte by byte, independently of the engine's file code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// The stored suffix CRC: the complement of the common CRC-32 (zlib's) of the same bytes.
uint32_t stored_crc_of(const uint8_t* data, size_t length);

void append_le16(bytes& out, uint16_t value);
void append_le32(bytes& out, uint32_t value);
// The little-endian value of the four bytes at `offset`, which the caller knows are there.
uint32_t le32_at(const bytes& data, size_t offset);

// Bytes that carry no prefix signature and no suffix.
bytes raw_image(size_t size);
bytes concat(bytes head, const bytes& tail);
// A raw image that begins like firmware for the TolvekStation PRO: a stack pointer at the top of
// its RAM and an odd reset address in its flash, then raw_image's bytes (size 8 or more).
bytes firmware_image(size_t size);

struct suffix_fields {
    uint16_t bcdDevice = 0x2200;
    uint16_t idProduct = 0xDF11;
    uint16_t idVendor = 0x0483;
    uint16_t bcdDFU = 0x011A;
    uint8_t bLength = 16;
};

// The content followed by a DFU suffix with a correct CRC.
bytes with_suffix(bytes content, const suffix_fields& fields = {});

bytes ti_stellaris_prefix(uint8_t address_low, uint8_t address_high, uint32_t length);
bytes nxp_lpc_prefix(uint8_t byte0, uint8_t byte1, uint16_t blocks);

// A fresh directory under /tmp, removed with everything in it when the object goes.
class temporary_directory {
  public:
    temporary_directory();
    ~temporary_directory();
    temporary_directory(const temporary_directory&) = delete;
    temporary_directory& operator=(const temporary_directory&) = delete;

    std::string path(const std::string& name) const { return directory_ + "/" + name; }

  private:
    std::string directory_;
};

void write_file(const std::string& path, const bytes& content);
bytes read_file_bytes(const std::string& path);
