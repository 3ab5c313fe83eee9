// SPDX-License-Identifier: MIT
#pragma once

#include "sim/gobject_ptr.h"
#include "sim/usb_device.h"
#include "sim/usbfs_node.h"

#include <umockdev.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// USB bus 1 of a umockdev testbed. Devices sit at ports named as sysfs names them ("1-1",
// "1-1.2") and get device addresses 2, 3, ... in enumeration order; an address is never reused.
// Destroy the bus only after libusb_exit: no handle may be open on its nodes any more.
class bus final : private topology {
  public:
    bus();
    ~bus();
    bus(const bus&) = delete;
    bus& operator=(const bus&) = delete;

    // Builds a device_type from the arguments and enumerates it; the bus keeps it, also after
    // it leaves, so tests can still read its log.
    template <class device_type, class... arguments>
    device_type& plug(const std::string& port, arguments&&... args) {
        auto device = std::make_unique<device_type>(std::forward<arguments>(args)...);
        device_type& plugged = *device;
        attach(std::move(device), port);
        return plugged;
    }

    void unplug(usb_device& device);
    // Leaves and comes back at a new address with the descriptors the device has now.
    void reenumerate(usb_device& device) override;

    // From now on, also after it re-enumerates, opening the device's node for writing fails with
    // EACCES, so libusb_open answers LIBUSB_ERROR_ACCESS: a desktop without a udev rule for it.
    // The node becomes read-only, which binds only a thread that file modes bind: an ordinary
    // user's, or one that holds a sim::unprivileged_thread (see there) while it calls libusb.
    // Enumeration and every other device stay as they were.
    void deny_access(const usb_device& device);

    std::string node_of(const usb_device& device) const;
    // Handles the host holds open on the device, on the nodes of all its enumerations. libusb_close
    // ends a handle and the kernel then releases what it had claimed; the bench sees the close a
    // moment later, so tests that expect none wait a little for it.
    uint32_t open_handles(const usb_device& device) const;
    // Anything the ioctl handler found wrong; tests expect it empty.
    std::vector<std::string> handler_failures() const;

  private:
    struct slot {
        std::unique_ptr<usb_device> device;
        std::string syspath;
        usbfs_node* node = nullptr;
        bool denied = false;
    };

    void attach(std::unique_ptr<usb_device> device, const std::string& port);
    slot& slot_of(const usb_device& device);
    const slot& slot_of(const usb_device& device) const;
    void enumerate(slot& plugged);
    void apply_access(const slot& plugged);
    void remove(slot& plugged);
    void take_off(usb_device& device) override;
    void configuration_changed(usb_device& device, uint32_t value) override;
    void handler_failure(std::string what) override;

    mutable std::mutex mutex_;
    std::vector<slot> slots_;
    std::vector<std::unique_ptr<usbfs_node>> nodes_;
    std::vector<std::string> failures_;
    uint8_t next_address_ = 2;
    // Declared last so it goes first: no handler can run on a destroyed node or device.
    gobject_ptr<UMockdevTestbed> testbed_;
};

} // namespace sim
