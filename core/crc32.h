// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The running value of the DFU suffix CRC starts here; the suffix stores it without a final
// inversion, so it is the complement of the usual CRC-32 of the same bytes.
constexpr uint32_t DFU_CRC32_INITIAL = 0xFFFFFFFF;

// Returns the running value `crc` advanced over `length` bytes; it cannot fail.
uint32_t dfu_crc32_update(uint32_t crc, const uint8_t* bytes, size_t length);
