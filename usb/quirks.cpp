// SPDX-License-Identifier: MIT
#include "usb/quirks.h"

namespace {

// Maps a device's vendor, product and release number to its quirk bits by a chain of rules. The
// first rule that matches returns, so bits from different rules are not combined. Ranges include
// both ends: product 0x5126 matches the first rule, 0x5127 does not.
bool in_range(uint16_t value, uint16_t low, uint16_t high) {
    return value >= low && value <= high;
}

} // namespace

uint16_t get_quirks(uint16_t vendor, uint16_t product, uint16_t bcd_device) {
    if ((vendor == 0x1d50 || vendor == 0x1457) && in_range(product, 0x5117, 0x5126))
        return QUIRK_SHORT_POLL_WAIT;
    if (vendor == 0x16c0 && (product == 0x0762 || product == 0x076b || product == 0x076c))
        return QUIRK_SHORT_POLL_WAIT;
    // Release 0x0001 of the same product gets no quirk.
    if (vendor == 0x0908 && (product == 0x02c4 || product == 0x02c5) && bcd_device == 0x0000)
        return QUIRK_SHORT_POLL_WAIT;
    if (vendor == 0x0763 && product == 0x2806)
        return QUIRK_SHORT_POLL_WAIT;
    if (vendor == 0x1eaf && product == 0x0003 && bcd_device == 0x0200)
        return QUIRK_ASSUME_DFU_1_1;
    if (vendor == 0x28e9 && product == 0x0189)
        return QUIRK_BYTE_SERIAL | QUIRK_GD32VF103_LAYOUT | QUIRK_BLIND_LEAVE;
    return 0;
}
