// SPDX-License-Identifier: MIT
#pragma once

// Plain libusb for the self-tests, so that the bench is checked without the engine.

#include "sim/bus.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sim::raw {

constexpr unsigned timeout_ms = 1000;

struct listed_device {
    uint16_t vendor_id;
    uint16_t product_id;
    uint8_t bus_number;
    uint8_t address;
    std::vector<uint8_t> ports;
};

struct handle_close {
    void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
};
using handle = std::unique_ptr<libusb_device_handle, handle_close>;

struct config_free {
    void operator()(libusb_config_descriptor* config) const {
        libusb_free_config_descriptor(config);
    }
};
using config_ptr = std::unique_ptr<libusb_config_descriptor, config_free>;

// A libusb context on a fresh bus. libusb_exit runs before the bus goes, as it must.
class bench_test : public ::testing::Test {
  protected:
    void TearDown() override {
        if (!bus_failures_expected) {
            EXPECT_TRUE(bus.handler_failures().empty());
        }
    }

    libusb_context* usb();
    std::vector<listed_device> list();
    handle open(uint16_t vendor_id, uint16_t product_id);
    // A fresh list's device at this address, or none.
    std::optional<listed_device> at_address(uint8_t address);

    sim::bus bus;
    bool bus_failures_expected = false; // a test that checks them itself sets it

  private:
    struct context_exit {
        void operator()(libusb_context* context) const { libusb_exit(context); }
    };
    std::unique_ptr<libusb_context, context_exit> context_;
};

int control_in(libusb_device_handle* handle, uint8_t request_type, uint8_t request, uint16_t value,
               uint16_t index, uint16_t length, bytes& reply);
int control_out(libusb_device_handle* handle, uint8_t request_type, uint8_t request, uint16_t value,
                uint16_t index, bytes data = {});

} // namespace sim::raw
