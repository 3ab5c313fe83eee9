// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

// The record of a DfuSe memory layout. It lives here, below the DfuSe code that reads layouts, so
// that the interface record can hold a layout without knowing how one is parsed.

enum : uint32_t {
    SEGMENT_READABLE = 0x1,
    SEGMENT_ERASABLE = 0x2,
    SEGMENT_WRITEABLE = 0x4,
};

// One run of equal pages of a DfuSe device's memory; a layout is a list of them in the order of
// the interface string. A list owns the entries after its head.
struct memory_segment {
    uint32_t first_address = 0;
    uint32_t last_address = 0; // inclusive
    int32_t page_size = 0;
    uint32_t access = 0;
    std::unique_ptr<memory_segment> next_segment;

    memory_segment() = default;
    memory_segment(uint32_t first, uint32_t last, int32_t page, uint32_t bits)
        : first_address(first), last_address(last), page_size(page), access(bits) {}
    // Unlinks the rest of the list one entry at a time, so a long list cannot exhaust the stack.
    ~memory_segment();
    memory_segment(const memory_segment&) = delete;
    memory_segment& operator=(const memory_segment&) = delete;
};

using segment_list = std::unique_ptr<memory_segment>;
