// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Explicit little-endian readers and writers: USB descriptors and firmware files are
// little-endian whatever the host is.
inline uint16_t read_le16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t read_le24(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16;
}

inline uint32_t read_le32(const uint8_t* bytes) {
    return read_le24(bytes) | static_cast<uint32_t>(bytes[3]) << 24;
}

inline void write_le16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

inline void write_le32(uint8_t* out, uint32_t value) {
    write_le16(out, static_cast<uint16_t>(value));
    write_le16(out + 2, static_cast<uint16_t>(value >> 16));
}
