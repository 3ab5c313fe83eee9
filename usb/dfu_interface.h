// SPDX-License-Identifier: MIT
#pragma once

#include "usb/memory_segment.h"

#include <libusb.h>

#include <cstdint>
#include <memory>
#include <string>

// The DFU functional descriptor as on the wire (descriptor type 0x21).
struct dfu_functional_descriptor {
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint8_t bmAttributes;
    uint16_t wDetachTimeOut;
    uint16_t wTransferSize;
    uint16_t bcdDFUVersion;
};

constexpr uint8_t USB_DT_DFU = 0x21;
constexpr size_t DFU_FUNCTIONAL_DESCRIPTOR_SIZE = 9;

constexpr uint16_t DFU_VERSION_1_0 = 0x0100;
constexpr uint16_t DFU_VERSION_1_1 = 0x0110;
constexpr uint16_t DFU_VERSION_DFUSE = 0x011a;

enum : uint8_t {
    USB_DFU_CAN_DOWNLOAD = 0x01,
    USB_DFU_CAN_UPLOAD = 0x02,
    USB_DFU_MANIFEST_TOL = 0x04,
    USB_DFU_WILL_DETACH = 0x08,
};

enum : uint8_t {
    IF_FLAG_DFU_MODE = 0x01,
    IF_FLAG_SET_ALT = 0x02,
};

struct device_unref {
    void operator()(libusb_device* device) const { libusb_unref_device(device); }
};
using device_ref = std::unique_ptr<libusb_device, device_unref>;

struct handle_close {
    void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
};
using device_handle = std::unique_ptr<libusb_device_handle, handle_close>;

// One DFU interface alternate setting found on the bus. The list starting at the context's dfu_root
// owns its records; a record owns its texts, its device reference and an open handle, if any.
struct dfu_interface {
    dfu_functional_descriptor func_descriptor{};
    uint16_t quirks = 0;
    uint16_t bus_number = 0;
    uint16_t devnum = 0;
    uint16_t vendor_id = 0;
    uint16_t product_id = 0;
    uint16_t bcd_device = 0;
    uint8_t configuration = 0;
    uint8_t interface_number = 0;
    uint8_t alt_setting = 0;
    uint8_t mode_flags = 0;
    uint8_t max_packet_size0 = 0;
    std::string alt_name;
    std::string serial_name;
    device_ref device;
    device_handle handle;
    segment_list memory_layout; // DfuSe devices, while a DfuSe download runs
    std::unique_ptr<dfu_interface> next_interface;
};
