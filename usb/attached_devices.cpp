// SPDX-License-Identifier: MIT
#include "usb/attached_devices.h"

#include "usb/probe.h"
#include "usb/usb_context.h"

// Walks libusb's device list and returns a record for each device whose descriptor carries both
// wanted IDs. A negative count, libusb's error result, skips the loop and gives an empty vector.
std::vector<listed_device> attached_devices(libusb_context* usb, uint16_t vendor,
                                            uint16_t product) {
    libusb_device** raw_list = nullptr;
    const ssize_t count = libusb_get_device_list(usb, &raw_list);
    // Frees the list when the function returns; a null list is never passed to the deleter.
    const std::unique_ptr<libusb_device*, device_list_free> list(raw_list);
    std::vector<listed_device> devices;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* const device = raw_list[i];
        libusb_device_descriptor desc;
        // The descriptor comes from what the kernel keeps: no request reaches the device.
        if (libusb_get_device_descriptor(device, &desc) != 0 || desc.idVendor != vendor ||
            desc.idProduct != product)
            continue;
        devices.push_back({libusb_get_bus_number(device),
                           libusb_get_device_address(device),
                           {},
                           get_path(device)});
    }
    return devices;
}
