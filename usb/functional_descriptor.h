// SPDX-License-Identifier: MIT
#pragma once

#include "usb/dfu_interface.h"
#include "usb/probe_context.h"

#include <libusb.h>

#include <cstdint>

// Where the DFU functional descriptor of one configuration was found, judged from the bytes
// libusb parsed out of the device's configuration descriptor alone.
enum class functional_descriptor_search {
    found,      // copied into the caller's buffer
    ask_device, // a DFU alternate setting but no descriptor: a GET_DESCRIPTOR request must tell
    no_dfu,     // no DFU alternate setting at all
};

bool is_dfu_altsetting(const libusb_interface_descriptor& alt);

// Searches a list of class-specific descriptors for a DFU functional descriptor and copies its
// first bytes (at most 9, never past the end of the list) into `descriptor`. Returns whether
// there was one; a list that ends inside a descriptor's header has none there.
bool find_functional_descriptor(probe_context& ctx, const uint8_t* extra, int length,
                                uint8_t descriptor[DFU_FUNCTIONAL_DESCRIPTOR_SIZE]);

// Looks in the configuration's extra bytes, then in those of its DFU alternate settings.
functional_descriptor_search
search_configuration(probe_context& ctx, const libusb_config_descriptor& config,
                     uint8_t descriptor[DFU_FUNCTIONAL_DESCRIPTOR_SIZE]);

// Takes the device's reply to GET_DESCRIPTOR (`received` bytes, or a negative libusb error) into
// `descriptor`: the bytes that did not arrive are no fields, and a reply that is no functional
// descriptor stands for a DFU 1.0 descriptor without a transfer size.
void accept_functional_descriptor_reply(probe_context& ctx,
                                        uint8_t descriptor[DFU_FUNCTIONAL_DESCRIPTOR_SIZE],
                                        int received);

// Decodes the raw descriptor and judges its length: short descriptors come from DFU 1.0 devices,
// which had no version field.
dfu_functional_descriptor
decode_functional_descriptor(probe_context& ctx,
                             const uint8_t descriptor[DFU_FUNCTIONAL_DESCRIPTOR_SIZE]);
