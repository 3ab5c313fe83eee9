// SPDX-License-Identifier: MIT
#include "sim/usb_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

namespace sim {
namespace {

// Plays the device's side of USB: it answers control requests from the configured descriptors and
// keeps the state that claims, alternate settings, configurations and resets change. A control
// request passes the request limit, then the log, then the armed faults, and only then reaches the
// dispatcher. The entry points take the lock from hold() before touching shared state, while
// helpers such as due_fault() and select_configuration() take none and rely on their caller.
// Choosing a configuration resizes the per-interface arrays, which is why interface numbers are
// checked against the active configuration before they index them.
constexpr uint8_t request_get_status = 0;
constexpr uint8_t request_get_descriptor = 6;
constexpr uint8_t request_get_configuration = 8;
constexpr uint8_t request_get_interface = 10;
constexpr uint8_t type_standard = 0;
constexpr uint8_t type_class = 1;
constexpr uint8_t descriptor_device = 1;
constexpr uint8_t descriptor_configuration = 2;
constexpr uint8_t descriptor_string = 3;
constexpr uint8_t descriptor_dfu_functional = 0x21;

control_result reply(bytes data) {
    return {transfer_status::ok, std::move(data), afterwards::stay};
}

control_result reply_or_stall(std::optional<bytes> data) {
    return data ? reply(std::move(*data))
                : control_result{transfer_status::stall, {}, afterwards::stay};
}

log_entry event(event_kind kind, uint32_t interface = 0, uint32_t value = 0) {
    log_entry entry;
    entry.kind = kind;
    entry.interface = interface;
    entry.value = value;
    return entry;
}

control_result faulted(fault_effect effect) {
    switch (effect) {
    case fault_effect::stall:
        return {transfer_status::stall, {}, afterwards::stay};
    case fault_effect::no_device:
        return {transfer_status::no_device, {}, afterwards::stay};
    case fault_effect::no_answer:
        return {transfer_status::no_answer, {}, afterwards::stay};
    // The host gets the same status as for no_device; only the afterwards value tells that the
    // device is to go.
    case fault_effect::disappear:
        return {transfer_status::no_device, {}, afterwards::disappear};
    // control() handles this effect itself by trimming a real reply, so it does not come here for
    // it.
    case fault_effect::short_reply:
        break;
    }
    return {};
}

} // namespace

// A kind without a value matches any value. Index and length are not compared.
bool matches(const request_kind& kind, const setup_packet& setup) {
    return kind.request_type == setup.request_type && kind.request == setup.request &&
           (!kind.value || *kind.value == setup.value);
}

usb_device::usb_device(device_config config) : config_(std::move(config)) {
    select_configuration(config_.configurations.empty() ? 0 : config_.configurations[0].value);
}

device_config usb_device::descriptors() const {
    const auto guard = hold();
    return config_;
}

// Order matters: when several faults are due for one request, the earliest injected wins.
void usb_device::inject(const fault& f) {
    const auto guard = hold();
    faults_.push_back({f});
}

void usb_device::clear_faults() {
    const auto guard = hold();
    faults_.clear();
}

std::vector<log_entry> usb_device::log() const {
    const auto guard = hold();
    return log_;
}

// Takes no lock itself: log() locks and returns a copy, which is then filtered freely.
std::vector<log_entry> usb_device::control_requests() const {
    std::vector<log_entry> controls = log();
    controls.erase(std::remove_if(controls.begin(), controls.end(),
                                  [](const log_entry& e) { return e.kind != event_kind::control; }),
                   controls.end());
    return controls;
}

uint8_t usb_device::alternate_setting(uint32_t interface) const {
    const auto guard = hold();
    return current_alternate(interface);
}

uint8_t usb_device::active_configuration() const {
    const auto guard = hold();
    return configuration_value_;
}

// address_ keeps its last value after the device leaves, so presence decides whether it is
// reported.
uint8_t usb_device::address() const {
    const auto guard = hold();
    return present_ ? address_ : 0;
}

bool usb_device::present() const {
    const auto guard = hold();
    return present_;
}

uint32_t usb_device::enumerations() const {
    const auto guard = hold();
    return enumerations_;
}

// The limit is compared with requests_seen_, which is not reset here, so earlier requests count
// towards it. nullopt lifts it.
void usb_device::set_request_limit(std::optional<uint32_t> limit) {
    const auto guard = hold();
    request_limit_ = limit;
}

void usb_device::set_logging(bool keep) {
    const auto guard = hold();
    logging_ = keep;
}

uint32_t usb_device::requests_seen() const {
    const auto guard = hold();
    return requests_seen_;
}

control_result usb_device::control(const setup_packet& setup, const bytes& out_data) {
    const auto guard = hold();
    // Stops at the maximum instead of wrapping to 0, which would bring the device back under its
    // limit.
    if (requests_seen_ < UINT32_MAX)
        ++requests_seen_;
    if (request_limit_ && requests_seen_ > *request_limit_) {
        // True only for the first request over: with a limit of 3 the fourth writes the message
        // and the fifth does not, so a failure already taken is not raised again.
        if (requests_seen_ == *request_limit_ + 1)
            failure_ = "request limit of " + std::to_string(*request_limit_) +
                       " exceeded: the host seems stuck in a loop";
        return {transfer_status::no_device, {}, afterwards::stay};
    }
    // Logged before any fault is applied, so faulted requests show up as well.
    record({event_kind::control, setup, out_data, 0, 0});
    const std::optional<fault> due = due_fault(setup);
    if (due && due->effect != fault_effect::short_reply)
        return faulted(due->effect);
    control_result result = dispatch(setup, out_data);
    // Only a short_reply fault gets this far. The request has been fully handled and just its data
    // is cut, say from 18 bytes to 8; a reply already shorter stays as it is.
    if (due && result.in_data.size() > due->reply_length)
        result.in_data.resize(due->reply_length);
    return result;
}

// Empties the stored text, so each failure is handed over once.
std::string usb_device::take_failure() {
    const auto guard = hold();
    return std::exchange(failure_, std::string());
}

usbfs_errno usb_device::claim(uint32_t interface) {
    const auto guard = hold();
    record(event(event_kind::claim, interface));
    if (!has_interface(interface))
        return ENOENT;
    claimed_[interface] = true; // claiming twice through one handle is allowed
    return 0;
}

usbfs_errno usb_device::release(uint32_t interface) {
    const auto guard = hold();
    record(event(event_kind::release, interface));
    // The existence check must come first, as it keeps the index inside claimed_.
    if (!has_interface(interface) || !claimed_[interface])
        return EINVAL;
    claimed_[interface] = false;
    return 0;
}

// Applies to this number on every interface; set_interface() answers it with EIO.
void usb_device::refuse_alternate_setting(uint32_t alternate) {
    const auto guard = hold();
    refused_alternate_ = alternate;
}

usbfs_errno usb_device::set_interface(uint32_t interface, uint32_t alternate) {
    const auto guard = hold();
    record(event(event_kind::set_interface, interface, alternate));
    if (!has_interface(interface))
        return ENOENT;
    // active() cannot be null here, since has_interface() has just found the interface in it.
    if (alternate >= active()->interfaces[interface].alternates.size())
        return EINVAL;
    if (refused_alternate_ == alternate)
        return EIO;
    claimed_[interface] = true; // usbfs claims the interface on the caller's behalf
    alternates_[interface] = static_cast<uint8_t>(alternate);
    return 0;
}

usbfs_errno usb_device::set_configuration(uint32_t value) {
    const auto guard = hold();
    record(event(event_kind::set_configuration, 0, value));
    const bool known = std::any_of(config_.configurations.begin(), config_.configurations.end(),
                                   [value](const configuration& c) { return c.value == value; });
    if (!known)
        return EINVAL;
    // A claim on any interface blocks the change, even to the configuration already active.
    if (std::find(claimed_.begin(), claimed_.end(), true) != claimed_.end())
        return EBUSY;
    select_configuration(static_cast<uint8_t>(value));
    return 0;
}

// on_reset() runs with the lock held and decides what becomes of the device.
afterwards usb_device::reset() {
    const auto guard = hold();
    record(event(event_kind::reset));
    return on_reset();
}

void usb_device::enumerated_at(uint8_t address) {
    const auto guard = hold();
    address_ = address;
    present_ = true;
    ++enumerations_;
    // A new enumeration starts from the first configuration, with alternate settings at 0 and
    // claims dropped; the log, faults and request count carry on.
    select_configuration(config_.configurations.empty() ? 0 : config_.configurations[0].value);
}

void usb_device::left_bus() {
    const auto guard = hold();
    present_ = false;
}

// Stalls every class request; dispatch() calls it with control()'s lock held.
control_result usb_device::class_request(const setup_packet&, const bytes&) {
    return stall();
}

// Swaps the descriptors only. The configuration value, alternate settings and claims stay until
// select_configuration() runs again.
void usb_device::replace_descriptors(device_config config) {
    config_ = std::move(config);
}

uint8_t usb_device::current_alternate(uint32_t interface) const {
    return interface < alternates_.size() ? alternates_[interface] : 0;
}

// Counts the request against every matching fault and returns the one to apply, if any. With after
// 2 and times 1, the first two matches wait, the third fires, and later ones find the fault spent.
std::optional<fault> usb_device::due_fault(const setup_packet& setup) {
    std::optional<fault> due;
    for (armed_fault& armed : faults_) {
        if (!matches(armed.injected.on, setup))
            continue;
        ++armed.seen;
        const bool waiting = armed.seen <= armed.injected.after;
        const bool spent = armed.injected.times && armed.fired >= *armed.injected.times;
        // The loop goes on after a hit so that later faults still count this request as seen, but
        // they are not charged a firing.
        if (due || waiting || spent)
            continue;
        ++armed.fired;
        due = armed.injected;
    }
    return due;
}

control_result usb_device::dispatch(const setup_packet& setup, const bytes& out_data) {
    // Bits 5 and 6 hold the request's type: 0x80 gives 0, standard, and 0xa1 gives 1, class.
    switch ((setup.request_type >> 5) & 0x3) {
    case type_standard:
        return standard_request(setup);
    case type_class:
        return class_request(setup, out_data);
    default:
        return stall();
    }
}

control_result usb_device::standard_request(const setup_packet& setup) const {
    // Standard requests towards the device stall; configuration and alternate setting change
    // through their own methods instead.
    if (!setup.device_to_host())
        return stall();
    switch (setup.request) {
    case request_get_descriptor:
        return get_descriptor(setup);
    case request_get_configuration:
        return reply({configuration_value_});
    case request_get_interface:
        return has_interface(setup.index) ? reply({current_alternate(setup.index)}) : stall();
    case request_get_status:
        return reply({0, 0});
    default:
        return stall();
    }
}

control_result usb_device::get_descriptor(const setup_packet& setup) const {
    // For example, 0x0302 asks for type 3, a string, at index 2.
    const auto type = static_cast<uint8_t>(setup.value >> 8);
    const auto index = static_cast<uint8_t>(setup.value & 0xff);
    switch (type) {
    case descriptor_device:
        return reply(device_descriptor(config_));
    case descriptor_configuration:
        // The index is a position in the list, not the configuration's own value.
        if (index >= config_.configurations.size())
            return stall();
        return reply(configuration_descriptor(config_, index));
    case descriptor_string:
        return reply_or_stall(string_descriptor(config_, index));
    case descriptor_dfu_functional:
        return index == 0 ? reply_or_stall(config_.functional_descriptor_reply) : stall();
    default:
        return stall();
    }
}

// Looks up by value and gives null when none matches, as on a device without configurations. The
// pointer goes into config_, so use it only while the lock is held.
const configuration* usb_device::active() const {
    for (const configuration& c : config_.configurations)
        if (c.value == configuration_value_)
            return &c;
    return nullptr;
}

bool usb_device::has_interface(uint32_t interface) const {
    const configuration* current = active();
    return current && interface < current->interfaces.size();
}

// A value that matches no configuration leaves both arrays empty, so has_interface() then refuses
// every interface.
void usb_device::select_configuration(uint8_t value) {
    configuration_value_ = value;
    const configuration* current = active();
    const std::size_t count = current ? current->interfaces.size() : 0;
    alternates_.assign(count, 0);
    claimed_.assign(count, false);
}

void usb_device::record(log_entry entry) {
    if (logging_)
        log_.push_back(std::move(entry));
}

} // namespace sim
