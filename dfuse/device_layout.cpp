// SPDX-License-Identifier: MIT
#include "dfuse/device_layout.h"
#include "dfuse/dfuse_context.h"

#include "usb/quirks.h"

// Parses the alternate setting's interface string into a segment list and, where the quirk is set,
// has it corrected before returning it.
segment_list load_device_layout(dfuse_context& ctx, const dfu_interface& dif) {
    segment_list layout = parse_memory_layout(ctx, dif.alt_name.c_str());
    if (layout && (dif.quirks & QUIRK_GD32VF103_LAYOUT))
        fixup_dfuse_layout(ctx, dif, layout);
    return layout;
}
