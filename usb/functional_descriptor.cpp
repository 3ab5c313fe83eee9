// SPDX-License-Identifier: MIT
#include "usb/functional_descriptor.h"
#include "usb/probe_context.h"

#include "core/little_endian.h"
#include "core/messages.h"

#include <algorithm>
#include <cstring>

namespace {

// Finds a DFU functional descriptor and turns its bytes into fields. search_configuration looks in
// what libusb has already parsed; when it answers ask_device, the device's reply to a request goes
// through accept_functional_descriptor_reply instead. Both routes fill the same 9-byte buffer,
// which decode_functional_descriptor then reads, settling version and transfer size by the length
// byte. A search writes only the bytes it copies, so the rest of the buffer keeps what the caller
// put there.
constexpr uint8_t DFU_INTERFACE_CLASS = 0xfe;
constexpr uint8_t DFU_INTERFACE_SUBCLASS = 0x01;

// The walk has no early exit, so visitors that want the first match keep their own flag.
template <typename Visit>
void for_each_altsetting(const libusb_config_descriptor& config, Visit visit) {
    for (int i = 0; i < config.bNumInterfaces; ++i)
        for (int a = 0; a < config.interface[i].num_altsetting; ++a)
            visit(config.interface[i].altsetting[a]);
}

bool has_dfu_altsetting(const libusb_config_descriptor& config) {
    bool found = false;
    for_each_altsetting(config, [&](const libusb_interface_descriptor& alt) {
        found = found || is_dfu_altsetting(alt);
    });
    return found;
}

bool find_in_dfu_altsettings(probe_context& ctx, const libusb_config_descriptor& config,
                             uint8_t* descriptor) {
    bool found = false;
    for_each_altsetting(config, [&](const libusb_interface_descriptor& alt) {
        // Testing found first keeps a later alternate setting from overwriting the descriptor
        // already copied.
        if (!found && is_dfu_altsetting(alt))
            found = find_functional_descriptor(ctx, alt.extra, alt.extra_length, descriptor);
    });
    return found;
}

} // namespace

// The protocol is not compared, so run-time and DFU-mode interfaces both count.
bool is_dfu_altsetting(const libusb_interface_descriptor& alt) {
    return alt.bInterfaceClass == DFU_INTERFACE_CLASS &&
           alt.bInterfaceSubClass == DFU_INTERFACE_SUBCLASS;
}

bool find_functional_descriptor(probe_context& ctx, const uint8_t* extra, int length,
                                uint8_t descriptor[DFU_FUNCTIONAL_DESCRIPTOR_SIZE]) {
    int position = 0;
    // Length and type take two bytes. A descriptor that claims more than is left moves position
    // past the end, which makes the difference negative and ends the loop.
    while (length - position >= 2) {
        const uint8_t descriptor_length = extra[position];
        // A zero length would never advance the position, and the loop would not end.
        if (descriptor_length == 0) {
            print_err(ctx, "Invalid descriptor list\n");
            return false;
        }
        if (extra[position + 1] == USB_DT_DFU) {
            // The smallest of three limits wins: a 9-byte descriptor with 7 bytes left in the list
            // copies 7.
            const int copied =
                std::min<int>({descriptor_length, static_cast<int>(DFU_FUNCTIONAL_DESCRIPTOR_SIZE),
                               length - position});
            std::memcpy(descriptor, extra + position, static_cast<size_t>(copied));
            return true;
        }
        position += descriptor_length;
    }
    return false;
}

functional_descriptor_search
search_configuration(probe_context& ctx, const libusb_config_descriptor& config,
                     uint8_t descriptor[DFU_FUNCTIONAL_DESCRIPTOR_SIZE]) {
    if (find_functional_descriptor(ctx, config.extra, config.extra_length, descriptor))
        return functional_descriptor_search::found;
    // Tested before ask_device can be returned, so that answer is given only for a configuration
    // with a DFU alternate setting.
    if (!has_dfu_altsetting(config))
        return functional_descriptor_search::no_dfu;
    if (find_in_dfu_altsettings(ctx, config, descriptor))
        return functional_descriptor_search::found;
    return functional_descriptor_search::ask_device;
}

void accept_functional_descriptor_reply(probe_context& ctx,
                                        uint8_t descriptor[DFU_FUNCTIONAL_DESCRIPTOR_SIZE],
                                        int received) {
    uint8_t* const end = descriptor + DFU_FUNCTIONAL_DESCRIPTOR_SIZE;
    // A negative error fails the first test, so the buffer's type byte is not consulted.
    if (received >= 2 && descriptor[1] == USB_DT_DFU) {
        const int kept = std::min<int>(received, DFU_FUNCTIONAL_DESCRIPTOR_SIZE);
        std::fill(descriptor + kept, end, 0);
        // The length byte must not claim more than arrived: a reply of 7 bytes that says 9 becomes
        // 7, and decoding then takes it as DFU 1.0.
        descriptor[0] = static_cast<uint8_t>(std::min<int>(descriptor[0], kept));
        return;
    }
    print_err(ctx, "Device has DFU interface, but has no DFU functional descriptor\n");
    std::fill(descriptor, end, 0);
    // Seven bytes is the descriptor without its two-byte version field; the zero fill leaves the
    // transfer size 0.
    descriptor[0] = 7;
    write_le16(descriptor + 7, DFU_VERSION_1_0);
}

dfu_functional_descriptor
decode_functional_descriptor(probe_context& ctx,
                             const uint8_t descriptor[DFU_FUNCTIONAL_DESCRIPTOR_SIZE]) {
    // Read field by field because the wire layout is packed and little-endian, while the struct
    // may have padding before its first 16-bit field.
    dfu_functional_descriptor decoded{descriptor[0],
                                      descriptor[1],
                                      descriptor[2],
                                      read_le16(descriptor + 3),
                                      read_le16(descriptor + 5),
                                      read_le16(descriptor + 7)};
    if (decoded.bLength == 7) {
        print_out(ctx, "Deducing device DFU version from functional descriptor length\n");
        decoded.bcdDFUVersion = DFU_VERSION_1_0;
    } else if (decoded.bLength < DFU_FUNCTIONAL_DESCRIPTOR_SIZE) {
        // Reached for lengths below 9 other than 7, such as 8 or 5. Longer descriptors keep their
        // fields as read.
        print_out(ctx, "Error obtaining DFU functional descriptor\n");
        print_out(ctx, "Please report this as a bug!\n");
        print_out(ctx, "Warning: Assuming DFU version 1.0\n");
        decoded.bcdDFUVersion = DFU_VERSION_1_0;
        print_out(ctx, "Warning: Transfer size can not be detected\n");
        decoded.wTransferSize = 0;
    }
    return decoded;
}
