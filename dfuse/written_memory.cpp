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

void forget_written_memory() {
    written.clear();
}
