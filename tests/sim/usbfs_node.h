// SPDX-License-Identifier: MIT
#pragma once

#include "sim/gobject_ptr.h"
#include "sim/usb_device.h"

#include <umockdev.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// What a device node needs from the bus when its device leaves or comes back.
class topology {
  public:
    virtual void take_off(usb_device& device) = 0;
    virtual void reenumerate(usb_device& device) = 0;
    virtual void configuration_changed(usb_device& device, uint32_t value) = 0;
    virtual void handler_failure(std::string what) = 0;

  protected:
    ~topology() = default;
};

// One /dev/bus/usb/BBB/DDD node: answers the usbfs ioctls that libusb sends there on umockdev's
// worker thread. A node whose device left stays attached so handles still open on it get ENODEV,
// as from the kernel, after handing back the transfers that had already finished.
class usbfs_node {
  public:
    usbfs_node(std::string path, usb_device& device, topology& bus);
    usbfs_node(const usbfs_node&) = delete;
    usbfs_node& operator=(const usbfs_node&) = delete;

    const std::string& path() const { return path_; }
    gobject_ptr<UMockdevIoctlBase> make_handler();
    void retire() { live_ = false; }
    bool serves(const usb_device& device) const { return &device_ == &device; }
    // Files the host has open on the node now: its handles. A close is seen a moment later, once
    // umockdev's worker has read the end of the client's connection.
    uint32_t open_handles();

  private:
    using data_ptr = gobject_ptr<UMockdevIoctlData>;

    static gboolean on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node);
    static void on_connected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer node);
    void forget_closed_handles();
    void handle(UMockdevIoctlClient* client);
    void submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void get_capabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void claim(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void release(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void set_interface(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void set_configuration(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void reset(UMockdevIoctlClient* client);
    void carry_out(afterwards then);
    data_ptr resolve(UMockdevIoctlData* parent, std::size_t offset, std::size_t length);
    bool read_argument(UMockdevIoctlData* arg, void* value, std::size_t length);

    const std::string path_;
    usb_device& device_;
    topology& bus_;
    std::atomic<bool> live_{true};
    std::mutex mutex_; // the URB queues
    std::deque<data_ptr> finished_;
    std::vector<data_ptr> unanswered_;
    std::mutex clients_mutex_;
    std::vector<gobject_ptr<UMockdevIoctlClient>> clients_;
};

} // namespace sim
