// SPDX-License-Identifier: MIT
#include "sim/bus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <regex>
#include <stdexcept>
#include <system_error>

namespace sim {
namespace {

// USB addresses have 7 bits. As numbering starts at 2, one bus has room for 126 enumerations,
// counting each return of the same device.
constexpr uint8_t last_address = 127;
constexpr const char* host_controller = "/devices/pci0000:00/0000:00:14.0/usb1";

// "1-1.2" lives under its hub's directory "1-1", as in sysfs.
std::string sysfs_devpath(const std::string& port) {
    // Accepts "1-1" and "1-1.2", but not "2-1", "1-0" or "1-1.". Compiled once, on first use.
    static const std::regex valid("1-[1-9][0-9]*(\\.[1-9][0-9]*)*");
    if (!std::regex_match(port, valid))
        throw std::invalid_argument("not a port on bus 1: " + port);
    std::string devpath = host_controller;
    // Adds one directory for each hub on the way: "1-1.2.3" gives "/1-1" and "/1-1.2" here, and
    // the port itself is added last.
    for (std::size_t dot = port.find('.'); dot != std::string::npos; dot = port.find('.', dot + 1))
        devpath += "/" + port.substr(0, dot);
    return devpath + "/" + port;
}

std::string node_path(uint8_t address) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/bus/usb/001/%03u", address);
    return path;
}

std::string hex(const bytes& data) {
    std::string out;
    // Two digits and the terminating NUL that snprintf writes.
    char digits[3];
    for (const uint8_t byte : data) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        out += digits;
    }
    return out;
}

// The device as sysfs shows it: libusb reads the descriptors and the addresses from here.
std::string sysfs_record(const std::string& devpath, uint8_t address, const device_config& config) {
    bytes descriptors = device_descriptor(config);
    // As in the sysfs file, the device descriptor comes first and all configurations follow it
    // without gaps.
    for (std::size_t i = 0; i < config.configurations.size(); ++i) {
        const bytes configuration = configuration_descriptor(config, i);
        descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
    }
    // The first configuration counts as active from the start; 0 means unconfigured.
    const unsigned active = config.configurations.empty() ? 0 : config.configurations[0].value;
    char fields[512];
    // Device minors on bus 1 start at 0 for address 1, hence the address minus one: address 2
    // gives 189:1.
    std::snprintf(fields, sizeof fields,
                  "N: bus/usb/001/%03u\n"
                  "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=/dev/bus/usb/001/%03u\n"
                  "E: BUSNUM=001\nE: DEVNUM=%03u\n"
                  "A: busnum=1\nA: devnum=%u\nA: dev=189:%u\nA: speed=480\n"
                  "A: idVendor=%04x\nA: idProduct=%04x\nA: bConfigurationValue=%u\n",
                  address, address, address, address, address - 1u, config.vendor_id,
                  config.product_id, active);
    return "P: " + devpath + "\n" + fields + "H: descriptors=" + hex(descriptors) + "\n";
}

} // namespace

bus::bus() : testbed_(umockdev_testbed_new()) {
    // Asked only now: before the first testbed exists it would cache "no" for the process.
    if (!umockdev_in_mock_environment())
        throw std::runtime_error("not running under umockdev's preload library: link "
                                 "zimflash_sim so that the test binary loads it");
}

bus::~bus() = default;

void bus::unplug(usb_device& device) {
    const std::lock_guard<std::mutex> guard(mutex_);
    // The slot stays in slots_, so the device, its log and its handle count can still be queried
    // after it has left.
    remove(slot_of(device));
}

void bus::reenumerate(usb_device& device) {
    const std::lock_guard<std::mutex> guard(mutex_);
    slot& plugged = slot_of(device);
    // Does nothing if the device is already off the bus, so this also brings an unplugged device
    // back, at the same port with a new address.
    remove(plugged);
    enumerate(plugged);
}

void bus::deny_access(const usb_device& device) {
    const std::lock_guard<std::mutex> guard(mutex_);
    slot& plugged = slot_of(device);
    // Kept in the slot because each enumeration makes a new node, to which enumerate() applies the
    // denial again.
    plugged.denied = true;
    apply_access(plugged);
}

std::string bus::node_of(const usb_device& device) const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return slot_of(device).node->path();
}

uint32_t bus::open_handles(const usb_device& device) const {
    const std::lock_guard<std::mutex> guard(mutex_);
    uint32_t handles = 0;
    // Goes through the nodes of past enumerations too: a handle opened before a re-enumeration
    // still belongs to the old node.
    for (const auto& node : nodes_)
        if (node->serves(device))
            handles += node->open_handles();
    return handles;
}

std::vector<std::string> bus::handler_failures() const {
    const std::lock_guard<std::mutex> guard(mutex_);
    return failures_;
}

void bus::attach(std::unique_ptr<usb_device> device, const std::string& port) {
    const std::lock_guard<std::mutex> guard(mutex_);
    const std::string syspath = "/sys" + sysfs_devpath(port);
    // Slots are not erased, so a port stays taken even after its device was unplugged.
    const bool taken = std::any_of(slots_.begin(), slots_.end(),
                                   [&](const slot& s) { return s.syspath == syspath; });
    if (taken)
        throw std::invalid_argument("port already in use: " + port);
    // This may move the slots in memory, so a slot reference holds only while the mutex is held.
    // References to devices stay valid, as each device has its own allocation.
    slots_.push_back({std::move(device), syspath, nullptr});
    enumerate(slots_.back());
}

bus::slot& bus::slot_of(const usb_device& device) {
    // The cast is sound because this overload runs only on a bus that is not const.
    return const_cast<slot&>(std::as_const(*this).slot_of(device));
}

const bus::slot& bus::slot_of(const usb_device& device) const {
    const auto found = std::find_if(slots_.begin(), slots_.end(),
                                    [&](const slot& s) { return s.device.get() == &device; });
    if (found == slots_.end())
        throw std::invalid_argument("device is not on this bus");
    return *found;
}

// Expects mutex_ to be held, like apply_access() and remove(). The mutex is not recursive, so a
// device must not call back into the topology from enumerated_at() or left_bus().
void bus::enumerate(slot& plugged) {
    // Checked before the increment: address 127 is still handed out, the next attempt throws.
    if (next_address_ > last_address)
        throw std::length_error("bus 1 has run out of device addresses");
    const uint8_t address = next_address_++;
    // A new node for each enumeration; earlier ones stay in nodes_ for handles still open on them.
    nodes_.push_back(std::make_unique<usbfs_node>(node_path(address), *plugged.device,
                                                  static_cast<topology&>(*this)));
    plugged.node = nodes_.back().get();

    GError* error = nullptr;
    const auto handler = plugged.node->make_handler();
    // Comes before the descriptors are read, so the record shows what the device reports once it
    // knows its address.
    plugged.device->enumerated_at(address);
    // substr(4) drops the leading "/sys", since the record's path starts at "/devices".
    const std::string record =
        sysfs_record(plugged.syspath.substr(4), address, plugged.device->descriptors());
    // The handler is attached before the device appears, so nobody finds a node that does not
    // answer. If attaching fails, the device is not added and error holds the first failure.
    if (!umockdev_testbed_attach_ioctl(testbed_.get(), plugged.node->path().c_str(), handler.get(),
                                       &error) ||
        !umockdev_testbed_add_from_string(testbed_.get(), record.c_str(), &error)) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("cannot enumerate a simulated device: " + message);
    }
    apply_access(plugged);
}

void bus::apply_access(const slot& plugged) {
    // An absent device has no node file to change; the denied flag takes effect at its next
    // enumeration.
    if (!plugged.denied || !plugged.device->present())
        return;
    const std::unique_ptr<gchar, decltype(&g_free)> root(
        umockdev_testbed_get_root_dir(testbed_.get()), &g_free);
    // The node path is relative to the testbed's root directory, so the real /dev is not touched.
    const std::string file = root.get() + plugged.node->path();
    if (chmod(file.c_str(), 0444) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot make " + file + " read-only");
}

// In this order: libusb must see the removal before the node goes away.
void bus::remove(slot& plugged) {
    // Makes a repeated removal harmless.
    if (!plugged.device->present())
        return;
    umockdev_testbed_uevent(testbed_.get(), plugged.syspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_.get(), plugged.syspath.c_str());
    GError* error = nullptr;
    if (!umockdev_testbed_detach_ioctl(testbed_.get(), plugged.node->path().c_str(), &error)) {
        // Recorded, not thrown, so that the node is still retired and the device still told.
        // Written directly because handler_failure() would lock the mutex already held here.
        failures_.push_back(std::string("cannot detach ") + plugged.node->path() + ": " +
                            error->message);
        g_error_free(error);
    }
    plugged.node->retire();
    plugged.device->left_bus();
}

void bus::take_off(usb_device& device) {
    // unplug() takes the lock itself, so it must not be held here.
    unplug(device);
}

void bus::configuration_changed(usb_device& device, uint32_t value) {
    const std::lock_guard<std::mutex> guard(mutex_);
    // Keeps the sysfs attribute, where libusb can read the active configuration, in step with the
    // device; the value is written as decimal text.
    umockdev_testbed_set_attribute(testbed_.get(), slot_of(device).syspath.c_str(),
                                   "bConfigurationValue", std::to_string(value).c_str());
}

void bus::handler_failure(std::string what) {
    const std::lock_guard<std::mutex> guard(mutex_);
    failures_.push_back(std::move(what));
}

} // namespace sim
