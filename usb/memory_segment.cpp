// SPDX-License-Identifier: MIT
#include "usb/memory_segment.h"

// Each assignment empties an entry's next_segment before deleting it, so destructors do not nest.
memory_segment::~memory_segment() {
    segment_list rest = std::move(next_segment);
    while (rest)
        rest = std::move(rest->next_segment);
}
