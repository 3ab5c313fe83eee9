// SPDX-License-Identifier: MIT
#include "dfuse/device_layout.h"

#include "usb/quirks.h"

segment_list load_device_layout(const dfu_interface& dif) {
    segment_list layout = parse_memory_layout(dif.alt_name.c_str());
    if (layout && (dif.quirks & QUIRK_GD32VF103_LAYOUT))
        fixup_dfuse_layout(dif, layout);
    return layout;
}
