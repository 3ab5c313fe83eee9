// SPDX-License-Identifier: MIT
// A DfuSe device's interface string, read as its memory layout, and the correction of the layout
// of a device known to report it wrongly.
#include "dfuse/dfuse_context.h"
#include "dfuse/memory_layout.h"
#include "fuzz/fuzz_input.h"
#include "usb/dfu_interface.h"

#include <string>

namespace {

// The first byte picks the device (the second one whether the parse is verbose): any device, or one
// whose IDs and serial number ask for the correction, with the serial's flash size letter taken
// from the same byte.
dfu_interface fuzzed_device(uint8_t choice) {
    dfu_interface dif;
    if (choice & 1) {
        dif.vendor_id = 0x28e9;
        dif.product_id = 0x0189;
        dif.serial_name = {'3', 'B', static_cast<char>(choice >> 1), 'J'};
    }
    return dif;
}

void check_segments(const memory_segment* list) {
    for (const memory_segment* segment = list; segment; segment = segment->next_segment.get()) {
        FUZZ_CHECK(segment->first_address <= segment->last_address);
        FUZZ_CHECK(segment->page_size > 0);
        FUZZ_CHECK(find_segment(list, segment->first_address) != nullptr);
        FUZZ_CHECK(find_segment(list, segment->last_address) != nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input(data, size);
    const dfu_interface dif = fuzzed_device(input.byte());
    dfuse_context ctx;
    ctx.verbose = (input.byte() & 1) != 0 ? 1 : 0;
    const exact_bytes layout = input.rest();
    const exact_text text(layout.data(), layout.size());
    segment_list segments = parse_memory_layout(ctx, text.c_str());
    check_segments(segments.get());
    fixup_dfuse_layout(ctx, dif, segments);
    check_segments(segments.get());
    return 0;
}
