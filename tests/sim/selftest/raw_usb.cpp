// SPDX-License-Identifier: MIT
#include "sim/selftest/raw_usb.h"

namespace sim::raw {

// Gives the self-tests a thin layer over libusb for listing, opening and talking to devices. The
// context is created at first use and kept in the fixture, and both listing and opening go through
// it. Listings are copied into plain values, while transfers return libusb's own result, so that
// tests can compare exact error codes.
libusb_context* bench_test::usb() {
    if (!context_) {
        libusb_context* context = nullptr;
        const int result = libusb_init(&context);
        EXPECT_EQ(result, LIBUSB_SUCCESS);
        context_.reset(context);
    }
    return context_.get();
}

std::vector<listed_device> bench_test::list() {
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(usb(), &devices);
    EXPECT_GE(count, 0);
    std::vector<listed_device> listed;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        libusb_get_device_descriptor(devices[i], &descriptor);
        std::vector<uint8_t> ports(8);
        const int depth = libusb_get_port_numbers(devices[i], ports.data(), 8);
        // An error gives a negative depth, which must not be cast to a huge size; it becomes an
        // empty port list.
        ports.resize(static_cast<std::size_t>(std::max(depth, 0)));
        listed.push_back({descriptor.idVendor, descriptor.idProduct,
                          libusb_get_bus_number(devices[i]), libusb_get_device_address(devices[i]),
                          ports});
    }
    // The 1 also drops the list's reference on each device, which is fine because only copied
    // values are kept.
    libusb_free_device_list(devices, 1);
    return listed;
}

// The result is empty if no device matches or it cannot be opened. It must be closed before the
// context goes, as a local in a test body is.
handle bench_test::open(uint16_t vendor_id, uint16_t product_id) {
    return handle(libusb_open_device_with_vid_pid(usb(), vendor_id, product_id));
}

std::optional<listed_device> bench_test::at_address(uint8_t address) {
    for (const listed_device& device : list())
        if (device.address == address)
            return device;
    return std::nullopt;
}

int control_in(libusb_device_handle* handle, uint8_t request_type, uint8_t request, uint16_t value,
               uint16_t index, uint16_t length, bytes& reply) {
    reply.assign(length, 0);
    const int result = libusb_control_transfer(handle, request_type, request, value, index,
                                               reply.data(), length, timeout_ms);
    // Cuts the buffer to what arrived: 8 bytes of 18 asked for leave 8, and an error leaves it
    // empty.
    reply.resize(static_cast<std::size_t>(std::max(result, 0)));
    return result;
}

// The data is taken by value because libusb wants a pointer to mutable bytes.
int control_out(libusb_device_handle* handle, uint8_t request_type, uint8_t request, uint16_t value,
                uint16_t index, bytes data) {
    return libusb_control_transfer(handle, request_type, request, value, index, data.data(),
                                   static_cast<uint16_t>(data.size()), timeout_ms);
}

} // namespace sim::raw
