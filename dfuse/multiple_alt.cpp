// SPDX-License-Identifier: MIT
#include "dfuse/multiple_alt.h"

// Devices are compared by pointer with the list head, so equal but separate device objects count
// as different. A null list yields true.
bool dfuse_multiple_alt(const dfu_interface* list) {
    for (const dfu_interface* record = list; record; record = record->next_interface.get()) {
        if (record->device.get() != list->device.get() ||
            record->configuration != list->configuration ||
            record->interface_number != list->interface_number)
            return false;
    }
    return true;
}
