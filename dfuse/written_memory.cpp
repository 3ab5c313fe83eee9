// SPDX-License-Identifier: MIT
#include "dfuse/written_memory.h"

#include <algorithm>

void note_written_memory(memory_record& record, uint32_t address, uint32_t length) {
    // Widened before adding: a range that reaches the top of the 32-bit address space ends at
    // 0x100000000, which would wrap to 0 in 32 bits.
    const uint64_t end = uint64_t{address} + length;
    // Only the newest range can grow: 0x800 bytes at 0x08000000 and then 0x800 at 0x08000800 leave
    // one range ending at 0x08001000.
    if (!record.written.empty() && record.written.back().end == address) {
        record.written.back().end = end;
        return;
    }
    record.written.push_back({address, end});
}

bool holds_written_memory(const memory_record& record, uint32_t address, uint64_t end) {
    // Ends are exclusive, so ranges that merely touch do not overlap.
    return std::any_of(
        record.written.begin(), record.written.end(),
        [&](const written_range& range) { return range.begin < end && address < range.end; });
}

void note_planned_memory(memory_record& record, uint32_t address, uint32_t length) {
    record.planned.push_back({address, uint64_t{address} + length});
}

bool holds_other_planned_memory(const memory_record& record, uint64_t begin, uint64_t end,
                                uint32_t address, uint32_t length) {
    const written_range own{address, uint64_t{address} + length};
    return std::any_of(
        record.planned.begin(), record.planned.end(), [&](const written_range& range) {
            // An element is recognised by its two bounds. The emptiness test below matters because
            // an empty range at 5 would otherwise count as overlapping 0 to 10.
            const bool is_own = range.begin == own.begin && range.end == own.end;
            return !is_own && range.begin < range.end && range.begin < end && begin < range.end;
        });
}
