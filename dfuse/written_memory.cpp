// SPDX-License-Identifier: MIT
#include "dfuse/written_memory.h"

#include <algorithm>
#include <vector>

namespace {

struct written_range {
    uint64_t begin;
    uint64_t end;
};

// Consecutive chunks extend the range before them, so an element adds one range, not one per
// chunk.
std::vector<written_range> written;
std::vector<written_range> planned;

} // namespace

void note_written_memory(uint32_t address, uint32_t length) {
    const uint64_t end = uint64_t{address} + length;
    if (!written.empty() && written.back().end == address) {
        written.back().end = end;
        return;
    }
    written.push_back({address, end});
}

bool holds_written_memory(uint32_t address, uint64_t end) {
    return std::any_of(written.begin(), written.end(), [&](const written_range& range) {
        return range.begin < end && address < range.end;
    });
}

void note_planned_memory(uint32_t address, uint32_t length) {
    planned.push_back({address, uint64_t{address} + length});
}

bool holds_other_planned_memory(uint64_t begin, uint64_t end, uint32_t address, uint32_t length) {
    const written_range own{address, uint64_t{address} + length};
    return std::any_of(planned.begin(), planned.end(), [&](const written_range& range) {
        const bool is_own = range.begin == own.begin && range.end == own.end;
        return !is_own && range.begin < range.end && range.begin < end && begin < range.end;
    });
}

void forget_written_memory() {
    written.clear();
    planned.clear();
}
