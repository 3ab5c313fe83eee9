// SPDX-License-Identifier: MIT
#include "core/crc32.h"

#include <array>

namespace {

// Computes a CRC-32 byte by byte from a table built at compile time. Each call continues from the
// value passed in, so data may be fed in pieces if every result goes into the next call.
constexpr uint32_t REFLECTED_POLYNOMIAL = 0xEDB88320;

constexpr std::array<uint32_t, 256> make_crc32_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t index = 0; index < table.size(); ++index) {
        uint32_t value = index;
        // Shifts out the index's eight bits, lowest first, folding in the polynomial for each 1.
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? (value >> 1) ^ REFLECTED_POLYNOMIAL : value >> 1;
        table[index] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> crc32_table = make_crc32_table();

} // namespace

uint32_t dfu_crc32_update(uint32_t crc, const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        crc = crc32_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
