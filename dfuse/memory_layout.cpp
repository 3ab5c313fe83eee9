#include "dfuse/memory_layout.h"

#include "engine/dfu_interface.h"

memory_segment::~memory_segment() {
    segment_list rest = std::move(next_segment);
    while (rest)
        rest = std::move(rest->next_segment);
}

segment_list parse_memory_layout(const char* /*text*/) {
    return nullptr; // TODO(helper): the grammar
}

const memory_segment* find_segment(const memory_segment* list, uint32_t address) {
    for (const memory_segment* segment = list; segment; segment = segment->next_segment.get())
        if (segment->first_address <= address && address <= segment->last_address)
            return segment;
    return nullptr;
}

memory_segment* find_segment(memory_segment* list, uint32_t address) {
    return const_cast<memory_segment*>(find_segment(static_cast<const memory_segment*>(list), address));
}

int add_segment(segment_list& list, const memory_segment& segment) {
    segment_list* end = &list;
    while (*end)
        end = &(*end)->next_segment;
    *end = std::make_unique<memory_segment>(segment.first_address, segment.last_address,
                                            segment.page_size, segment.access);
    return 0;
}

void free_segment_list(segment_list& list) {
    list.reset();
}

void fixup_dfuse_layout(const dfu_interface& /*dif*/, segment_list& /*layout*/) {}
