#pragma once

#include <cstdint>
#include <memory>

struct dfu_interface;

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

// Reads the layout from a DfuSe interface string; null when it has no name, no address block
// or no valid entry.
segment_list parse_memory_layout(const char* text);

// The first entry, in list order, that holds `address`; null when none does.
const memory_segment* find_segment(const memory_segment* list, uint32_t address);
memory_segment* find_segment(memory_segment* list, uint32_t address);

// The start of the page of `segment` that holds `address`: the address with the bits below the
// page size cleared (for the power-of-two page sizes of real devices, rounded down to a page).
uint32_t segment_page_start(const memory_segment& segment, uint32_t address);

// Appends a copy of `segment` (without its successors) at the end of the list. Returns 0.
int add_segment(segment_list& list, const memory_segment& segment);

void free_segment_list(segment_list& list);

// Corrects the layout of a GD32VF103, which reports a wrong page size and count; leaves any
// other device's layout alone.
void fixup_dfuse_layout(const dfu_interface& dif, segment_list& layout);
