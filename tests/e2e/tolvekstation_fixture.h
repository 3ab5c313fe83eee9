// SPDX-License-Identifier: MIT
#pragma once

// What the engine-call tests against the simulated TolvekStation PRO boot loader share.
#include "engine/engine_context.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/firmware_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The device's memory as the updater uses it.
constexpr uint32_t FLASH_START = 0x08000000;
constexpr uint32_t PAGE = 2048;
constexpr uint32_t FLAG_ADDRESS = 0x0807C000;
constexpr uint32_t FLAG_OFFSET = FLAG_ADDRESS - FLASH_START;
// 0xDEADBEEF as the device stores it.
const bytes FLAG_BYTES{0xEF, 0xBE, 0xAD, 0xDE};

inline bool holds_at(const bytes& flash, size_t offset, const bytes& expected) {
    return offset <= flash.size() && expected.size() <= flash.size() - offset &&
           std::equal(expected.begin(), expected.end(),
                      flash.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The success flag in its page.
inline bool holds_flag(const sim::dfuse_device& device) {
    return holds_at(device.flash(), FLAG_OFFSET, FLAG_BYTES);
}

// The image from the start of the flash and then the success flag, as a finished update leaves it.
inline bool holds_update(const sim::dfuse_device& device, const bytes& image) {
    const bytes flash = device.flash();
    return holds_at(flash, 0, image) && holds_at(flash, FLAG_OFFSET, FLAG_BYTES);
}

inline sim::dfuse_op dfuse_op_at(sim::dfuse_op_kind kind, uint32_t address = 0,
                                 uint32_t length = 0) {
    sim::dfuse_op op;
    op.kind = kind;
    op.address = address;
    op.length = length;
    return op;
}

inline bool changes_memory(const sim::dfuse_op& op) {
    return op.kind == sim::dfuse_op_kind::erase_page || op.kind == sim::dfuse_op_kind::mass_erase ||
           op.kind == sim::dfuse_op_kind::write || op.kind == sim::dfuse_op_kind::read_unprotect;
}

// Nothing was erased or written: what a refused call must leave behind.
inline bool memory_untouched(const sim::dfuse_device& device) {
    const std::vector<sim::dfuse_op> log = device.dfuse_log();
    return std::none_of(log.begin(), log.end(), changes_memory);
}

// A bus with one TolvekStation at a time and the default context's persistent match settings
// cleared, so each test starts as a fresh process would.
class tolvekstation_fixture : public ::testing::Test {
  protected:
    sim::bus bus;
    temporary_directory files;

    void SetUp() override {
        engine_context& ctx = default_engine_context();
        ctx.match_vendor = ctx.match_product = ctx.match_vendor_dfu = ctx.match_product_dfu = -1;
        ctx.match_iface_alt_index = -1;
        ctx.match_iface_alt_name.reset();
    }

    void TearDown() override { EXPECT_EQ(bus.handler_failures(), std::vector<std::string>()); }

    // A new device on a new port, the previous one unplugged. The request limit lies far beyond
    // what any call here needs, so an engine that loops for ever fails fast and the bus says why.
    sim::dfuse_device& plug(sim::dfuse_config config = sim::tolvekstation(),
                            uint32_t request_limit = 20000) {
        if (device_)
            bus.unplug(*device_);
        config.request_limit = request_limit;
        device_ = &bus.plug<sim::dfuse_device>("1-" + std::to_string(++port_), config);
        return *device_;
    }

    std::string stored(const bytes& content, const std::string& name) {
        const std::string path = files.path(name);
        write_file(path, content);
        return path;
    }

  private:
    sim::dfuse_device* device_ = nullptr;
    int port_ = 0;
};
