// SPDX-License-Identifier: MIT
#include "dfuse/unchanged_pages.h"
#include "dfuse/dfuse_context.h"

#include "dfuse/element.h"
#include "dfuse/memory_layout.h"
#include "dfuse/page_erase.h"
#include "dfuse/read_back.h"
#include "dfuse/written_memory.h"

#include <algorithm>

namespace {

constexpr uint8_t ERASED = 0xff;

struct device_page {
    uint64_t begin;
    uint64_t end;
    bool unchanged;
};

// The device pages from the one holding `begin` to the one holding the byte before `end`; none
// when the layout does not tell where one of them ends.
std::vector<device_page> touched_pages(const dfu_interface& dif, uint32_t begin, uint64_t end) {
    std::vector<device_page> pages;
    const memory_segment* segment = find_segment(dif.memory_layout.get(), begin);
    if (!segment || segment->page_size <= 0)
        return pages;
    for (uint64_t page = segment_page_start(*segment, begin); page < end;) {
        const uint64_t page_end = device_page_end(dif, static_cast<uint32_t>(page));
        if (page_end == UINT64_MAX)
            return {};
        pages.push_back({page, page_end, true});
        page = page_end;
    }
    return pages;
}

// The pages that hold any byte from `begin` up to `end`, as indices [first, last).
std::pair<size_t, size_t> pages_holding(const std::vector<device_page>& pages, uint64_t begin,
                                        uint64_t end) {
    const auto first = std::upper_bound(
        pages.begin(), pages.end(), begin,
        [](uint64_t address, const device_page& page) { return address < page.end; });
    const auto last =
        std::lower_bound(first, pages.end(), end, [](const device_page& page, uint64_t address) {
            return page.begin < address;
        });
    return {static_cast<size_t>(first - pages.begin()), static_cast<size_t>(last - pages.begin())};
}

class element_steps {
  public:
    element_steps(uint32_t address, uint32_t length) : address_(address), length_(length) {}
    size_t count() const { return (uint64_t{length_} + ELEMENT_PAGE_SIZE - 1) / ELEMENT_PAGE_SIZE; }
    uint64_t begin(size_t step) const { return address_ + uint64_t{step} * ELEMENT_PAGE_SIZE; }
    uint64_t end(size_t step) const {
        return std::min(begin(step) + ELEMENT_PAGE_SIZE, uint64_t{address_} + length_);
    }

  private:
    uint32_t address_;
    uint32_t length_;
};

bool all_unchanged(const std::vector<device_page>& pages, std::pair<size_t, size_t> span) {
    return std::all_of(pages.begin() + static_cast<std::ptrdiff_t>(span.first),
                       pages.begin() + static_cast<std::ptrdiff_t>(span.second),
                       [](const device_page& page) { return page.unchanged; });
}

// A step that is written has its pages erased whole, so every other step in those pages must be
// written again too: spread that until nothing changes.
std::vector<bool> settle_unchanged_steps(std::vector<device_page>& pages,
                                         const element_steps& steps) {
    std::vector<bool> unchanged(steps.count());
    for (bool spreading = true; spreading;) {
        spreading = false;
        for (size_t step = 0; step < steps.count(); ++step) {
            const auto span = pages_holding(pages, steps.begin(step), steps.end(step));
            unchanged[step] = all_unchanged(pages, span);
            if (unchanged[step])
                continue;
            for (size_t page = span.first; page < span.second; ++page) {
                spreading = spreading || pages[page].unchanged;
                pages[page].unchanged = false;
            }
        }
    }
    return unchanged;
}

} // namespace

bool find_unchanged_steps(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                          uint32_t length, const uint8_t* data, int transfer_size,
                          std::vector<bool>& unchanged) {
    const element_steps steps(address, length);
    const uint64_t end = uint64_t{address} + length;
    std::vector<device_page> pages = touched_pages(dif, address, end);
    unchanged.assign(steps.count(), false);
    if (pages.empty() || pages.back().end - pages.front().begin > UINT32_MAX)
        return true;

    size_t page = 0;
    const auto compare = [&](uint32_t at, const uint8_t* block, uint32_t count) {
        for (uint64_t cell = at; cell < uint64_t{at} + count; ++cell) {
            while (cell >= pages[page].end)
                ++page;
            const bool in_element = cell >= address && cell < end;
            const uint8_t expected = in_element ? data[cell - address] : ERASED;
            if (block[cell - at] != expected)
                pages[page].unchanged = false;
        }
    };
    // A page shared with another element of this call is erased and rewritten whole by whichever
    // of them comes first, so none of them can be left in place there.
    for (device_page& shared : pages)
        if (holds_other_planned_memory(ctx.memory, shared.begin, shared.end, address, length))
            shared.unchanged = false;
    const auto first = static_cast<uint32_t>(pages.front().begin);
    const auto span = static_cast<uint32_t>(pages.back().end - pages.front().begin);
    if (read_dfuse_memory(ctx, dif, first, span, transfer_size, compare) != 0)
        return false;
    unchanged = settle_unchanged_steps(pages, steps);
    return true;
}
