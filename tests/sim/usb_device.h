// SPDX-License-Identifier: MIT
#pragma once

#include "sim/descriptors.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct setup_packet {
    uint8_t request_type = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;

    bool device_to_host() const { return (request_type & 0x80) != 0; }
};

enum class transfer_status { ok, stall, no_device, no_answer };

// What the device does once the transfer or reset has completed towards the host.
enum class afterwards { stay, disappear, reenumerate };

struct control_result {
    transfer_status status = transfer_status::ok;
    bytes in_data;
    afterwards then = afterwards::stay;
};

// A control request as tests name it; value narrows it to one wValue.
struct request_kind {
    uint8_t request_type = 0;
    uint8_t request = 0;
    std::optional<uint16_t> value;
};

// Whether the request is of that kind.
bool matches(const request_kind& kind, const setup_packet& setup);

enum class fault_effect {
    stall,       // EPIPE: the host sees a stall
    no_device,   // ESHUTDOWN: the host sees the device gone, but it stays on the bus
    short_reply, // the normal reply cut to reply_length bytes
    no_answer,   // never completes; the host's timeout runs out (takes real time)
    disappear,   // ESHUTDOWN, and the device leaves the bus
};

struct fault {
    request_kind on;
    fault_effect effect = fault_effect::stall;
    uint32_t after = 0;                // matching requests served normally first
    std::optional<uint32_t> times = 1; // none: for ever
    uint16_t reply_length = 0;         // short_reply only
};

enum class event_kind { control, claim, release, set_interface, set_configuration, reset };

struct log_entry {
    event_kind kind = event_kind::control;
    setup_packet setup;     // control only
    bytes data;             // control only: the data the host sent
    uint32_t interface = 0; // claim, release, set_interface
    uint32_t value = 0;     // set_interface: alternate setting; set_configuration: its value
};

// Errno-style answer to a usbfs request other than a transfer (0 = success).
using usbfs_errno = int;

// A USB device answering on endpoint 0 as a USB 2.0 device does. Called from umockdev's worker
// thread through the bus, read by the test thread: every member takes the one mutex.
class usb_device {
  public:
    explicit usb_device(device_config config);
    virtual ~usb_device() = default;
    usb_device(const usb_device&) = delete;
    usb_device& operator=(const usb_device&) = delete;

    device_config descriptors() const;
    void inject(const fault& f);
    // Forgets every injected fault, also those that have not fired as often as they may: the
    // fault has passed.
    void clear_faults();
    // At most this many control requests are served in the device's life (none: no limit, the
    // default). Every further one answers as a device gone (ESHUTDOWN, LIBUSB_ERROR_NO_DEVICE)
    // without reaching the model or the log, and the first of them makes the bus record the
    // handler failure "request limit of N exceeded: the host seems stuck in a loop", so a host
    // looping for ever fails fast with that reason.
    void set_request_limit(std::optional<uint32_t> limit);
    // SET_INTERFACE to this alternate setting fails (EIO, libusb's LIBUSB_ERROR_OTHER), as on a
    // device that stalls the request; the log still has it.
    void refuse_alternate_setting(uint32_t alternate);
    // Control requests that arrived, those past the limit included.
    uint32_t requests_seen() const;
    // Off: from now on the device keeps no log (nor a DfuSe model its operations), so that a long
    // run holds no more memory after many calls than after one. On by default.
    void set_logging(bool keep);
    std::vector<log_entry> log() const;
    std::vector<log_entry> control_requests() const;
    uint8_t alternate_setting(uint32_t interface) const;
    uint8_t active_configuration() const;

    // Where the bus put it; address 0 while it is off the bus.
    uint8_t address() const;
    bool present() const;
    uint32_t enumerations() const;

    // Host side, called by the bus.
    control_result control(const setup_packet& setup, const bytes& out_data);
    // What the device found wrong with the host since the last call (empty: nothing); the bus
    // records it as a handler failure.
    std::string take_failure();
    usbfs_errno claim(uint32_t interface);
    usbfs_errno release(uint32_t interface);
    usbfs_errno set_interface(uint32_t interface, uint32_t alternate);
    usbfs_errno set_configuration(uint32_t value);
    afterwards reset();
    void enumerated_at(uint8_t address);
    void left_bus();

  protected:
    using lock = std::unique_lock<std::mutex>;
    lock hold() const { return lock(mutex_); }

    // Run with the mutex held.
    virtual control_result class_request(const setup_packet& setup, const bytes& out_data);
    virtual afterwards on_reset() { return afterwards::stay; }
    void replace_descriptors(device_config config);
    uint8_t current_alternate(uint32_t interface) const;
    // Whether the device keeps its logs; see set_logging.
    bool logging() const { return logging_; }

    static control_result stall() { return {transfer_status::stall, {}, afterwards::stay}; }

  private:
    std::optional<fault> due_fault(const setup_packet& setup);
    control_result dispatch(const setup_packet& setup, const bytes& out_data);
    control_result standard_request(const setup_packet& setup) const;
    control_result get_descriptor(const setup_packet& setup) const;
    const configuration* active() const;
    bool has_interface(uint32_t interface) const;
    void select_configuration(uint8_t value);
    void record(log_entry entry);

    struct armed_fault {
        fault injected;
        uint32_t seen = 0;
        uint32_t fired = 0;
    };

    mutable std::mutex mutex_;
    device_config config_;
    uint8_t configuration_value_;
    std::vector<uint8_t> alternates_;
    std::vector<bool> claimed_;
    std::vector<armed_fault> faults_;
    std::vector<log_entry> log_;
    uint8_t address_ = 0;
    bool present_ = false;
    uint32_t enumerations_ = 0;
    std::optional<uint32_t> request_limit_;
    std::optional<uint32_t> refused_alternate_;
    uint32_t requests_seen_ = 0;
    bool logging_ = true;
    std::string failure_;
};

} // namespace sim
