// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"

#include <cstddef>
#include <cstdint>
#include <memory>

enum prefix_type : int32_t {
    prefix_none = 0,
    prefix_ti_stellaris = 1,
    prefix_nxp_lpc = 2,
};

// A suffix ID that fits any device.
constexpr uint16_t FILE_ID_ANY = 0xFFFF;

// Requirement modes of dfu_load_file.
constexpr int suffix_forbidden = 0;
constexpr int suffix_required = 1;
constexpr int suffix_optional = 2;
constexpr int prefix_forbidden = 0;
constexpr int prefix_required = 1;
constexpr int prefix_optional = 2;

// A firmware file held whole in memory. The payload is data[prefix_length, total_size -
// suffix_length).
struct firmware_file {
    const char* path = nullptr; // not owned; "-" is standard input
    std::unique_ptr<uint8_t[]> data;
    int64_t total_size = 0;
    int32_t prefix_length = 0;
    int32_t suffix_length = 0;
    uint32_t prefix_address = 0;
    prefix_type prefix_kind = prefix_none; // after a load, meaningful only with a prefix_length
    uint32_t dwCRC = 0;
    uint16_t bcdDFU = 0;
    uint16_t idVendor = FILE_ID_ANY;
    uint16_t idProduct = FILE_ID_ANY;
    uint16_t bcdDevice = FILE_ID_ANY;
};

// Reads file.path and decodes its suffix and prefix. Ends the engine call with STATUS_NO_INPUT
// when the file cannot be opened, STATUS_IO_ERROR when it cannot be read whole, STATUS_SOFTWARE
// when it is too big to hold, and STATUS_DATA_ERROR when its suffix is malformed or a suffix or
// prefix requirement is not met.
void dfu_load_file(core_context& ctx, firmware_file& file, int suffix_mode, int prefix_mode);

// Writes the payload of a loaded record to file.path with a new prefix of file.prefix_kind and a
// new 16-byte suffix, as asked. Ends the engine call with STATUS_CANT_CREATE when the file cannot
// be opened for writing and STATUS_IO_ERROR when a write fails.
void dfu_store_file(core_context& ctx, const firmware_file& file, bool write_suffix,
                    bool write_prefix);

void show_suffix_and_prefix(core_context& ctx, const firmware_file& file);

// Advances the suffix CRC over the buffer and writes it with one write call. Returns the advanced
// CRC; a short or failed write ends the engine call with STATUS_IO_ERROR.
uint32_t dfu_file_write_crc(core_context& ctx, int fd, uint32_t crc, const uint8_t* buf,
                            int length);

// Never returns null: exhausted memory ends the engine call with STATUS_SOFTWARE.
std::unique_ptr<uint8_t[]> dfu_malloc(core_context& ctx, size_t size);
