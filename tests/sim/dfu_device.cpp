// SPDX-License-Identifier: MIT
#include "sim/dfu_device.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sim {
namespace {

constexpr uint8_t dfu_interface_number = 0;
constexpr uint8_t interface_class_application = 0xfe;
constexpr uint8_t interface_subclass_dfu = 0x01;
constexpr uint8_t protocol_runtime = 1;
constexpr uint8_t protocol_dfu_mode = 2;

enum request : uint8_t {
    detach_request,
    dnload_request,
    upload_request,
    getstatus_request,
    clrstatus_request,
    getstate_request,
    abort_request,
};

constexpr std::array<request_kind, 7> request_kinds{
    dfu_detach, dfu_dnload, dfu_upload, dfu_getstatus, dfu_clrstatus, dfu_getstate, dfu_abort};

constexpr uint8_t bit(request r) {
    return static_cast<uint8_t>(1u << r);
}

// The requests each DFU-mode state accepts; any other one is an error.
uint8_t accepted(dfu_state state) {
    const uint8_t status_and_state = bit(getstatus_request) | bit(getstate_request);
    switch (state) {
    case dfu_state::dfu_idle:
        return status_and_state | bit(dnload_request) | bit(upload_request) | bit(abort_request);
    case dfu_state::dnload_idle:
        return status_and_state | bit(dnload_request) | bit(abort_request);
    case dfu_state::upload_idle:
        return status_and_state | bit(upload_request) | bit(abort_request);
    case dfu_state::error:
        return status_and_state | bit(clrstatus_request);
    default:
        return status_and_state;
    }
}

bool runtime_state(dfu_state state) {
    return state == dfu_state::app_idle || state == dfu_state::app_detach;
}

control_result done(bytes data = {}) {
    return {transfer_status::ok, std::move(data), afterwards::stay};
}

} // namespace

device_config dfu_descriptors(const dfu_config& config, bool dfu_mode) {
    const uint8_t protocol = dfu_mode ? protocol_dfu_mode : protocol_runtime;
    usb_interface dfu;
    dfu.alternates.clear();
    if (dfu_mode)
        for (const std::string& name : config.alternate_names)
            dfu.alternates.push_back(
                {interface_class_application, interface_subclass_dfu, protocol, name, {}});
    if (dfu.alternates.empty())
        dfu.alternates.push_back(
            {interface_class_application, interface_subclass_dfu, protocol, std::nullopt, {}});
    dfu.alternates.back().extra = config.functional_descriptor.value_or(dfu_functional_descriptor(
        {config.attributes, config.detach_timeout_ms, config.transfer_size, config.dfu_version}));

    device_config descriptors;
    descriptors.max_packet_size0 = config.max_packet_size0;
    descriptors.vendor_id = config.vendor_id;
    descriptors.product_id = dfu_mode ? config.dfu_product_id : config.runtime_product_id;
    descriptors.device_version = config.device_version;
    descriptors.manufacturer = config.manufacturer;
    descriptors.product = config.product;
    descriptors.serial_number = config.serial_number;
    descriptors.configurations[0].interfaces = {dfu};
    descriptors.functional_descriptor_reply = config.functional_descriptor_reply;
    return descriptors;
}

dfu_device::dfu_device(dfu_config config)
    : usb_device(dfu_descriptors(config, !runtime_state(config.initial_state))),
      config_(std::move(config)), state_(config_.initial_state), status_(config_.initial_status),
      memory_(config_.memory) {
    set_request_limit(config_.request_limit);
}

dfu_state dfu_device::state() const {
    const auto guard = hold();
    return state_;
}

dfu_status dfu_device::status() const {
    const auto guard = hold();
    return status_;
}

bool dfu_device::in_dfu_mode() const {
    const auto guard = hold();
    return !runtime_state(state_);
}

bytes dfu_device::memory() const {
    const auto guard = hold();
    return memory_;
}

void dfu_device::set_memory(bytes memory) {
    const auto guard = hold();
    memory_ = std::move(memory);
}

void dfu_device::start_download() {
    memory_.clear();
}

dfu_status dfu_device::download_block(uint16_t, const bytes& data) {
    memory_.insert(memory_.end(), data.begin(), data.end());
    return dfu_status::ok;
}

void dfu_device::start_upload() {
    upload_offset_ = 0;
}

bytes dfu_device::upload_block(uint16_t, uint16_t length) {
    const std::size_t begin = std::min(upload_offset_, memory_.size());
    const std::size_t end = std::min(begin + length, memory_.size());
    upload_offset_ = end;
    return bytes(memory_.begin() + static_cast<std::ptrdiff_t>(begin),
                 memory_.begin() + static_cast<std::ptrdiff_t>(end));
}

control_result dfu_device::class_request(const setup_packet& setup, const bytes& out_data) {
    if (setup.index != dfu_interface_number)
        return stall();
    if (runtime_state(state_))
        return runtime_request(setup);
    finish_waiting();
    return dfu_request(setup, out_data);
}

afterwards dfu_device::on_reset() {
    if (state_ == dfu_state::app_detach)
        return switch_mode(dfu_state::dfu_idle);
    if (state_ == dfu_state::app_idle)
        return afterwards::stay;
    if (config_.reset_in_dfu_mode == dfu_reset_effect::start_firmware)
        return switch_mode(dfu_state::app_idle);
    state_ = dfu_state::dfu_idle;
    status_ = dfu_status::ok;
    return afterwards::stay;
}

control_result dfu_device::runtime_request(const setup_packet& setup) {
    const bool requested_detach = matches(dfu_detach, setup);
    if (requested_detach && (config_.attributes & dfu_will_detach))
        return {transfer_status::ok, {}, switch_mode(dfu_state::dfu_idle)};
    if (requested_detach) {
        state_ = dfu_state::app_detach;
        return done();
    }
    if (matches(dfu_getstatus, setup))
        return status_reply();
    if (matches(dfu_getstate, setup))
        return state_reply();
    state_ = dfu_state::app_idle;
    return stall();
}

control_result dfu_device::dfu_request(const setup_packet& setup, const bytes& out_data) {
    if (state_ == dfu_state::manifest_wait_reset) {
        // Waits for the reset; answers status questions without falling into dfuERROR.
        if (!allowed(setup))
            return stall();
        return setup.request == getstatus_request ? status_reply() : state_reply();
    }
    if (!allowed(setup))
        return illegal();
    switch (setup.request) {
    case dnload_request:
        return download(setup, out_data);
    case upload_request:
        return upload(setup);
    case getstatus_request:
        return get_status();
    case clrstatus_request:
        return clear_status();
    case getstate_request:
        return state_reply();
    case abort_request:
        return abort();
    default:
        return illegal();
    }
}

control_result dfu_device::download(const setup_packet& setup, const bytes& out_data) {
    const bool can = (config_.attributes & dfu_can_download) != 0;
    if (!can || setup.length > config_.transfer_size)
        return illegal();
    if (setup.length == 0) {
        if (state_ != dfu_state::dnload_idle)
            return illegal();
        state_ = dfu_state::manifest_sync;
        manifested_ = false;
        return done();
    }
    if (state_ == dfu_state::dfu_idle)
        start_download();
    const bool failing = config_.failing_block == setup.value;
    pending_status_ = failing ? config_.failing_status : download_block(setup.value, out_data);
    busy_polls_left_ = config_.busy_polls_per_block;
    state_ = dfu_state::dnload_sync;
    return done();
}

control_result dfu_device::upload(const setup_packet& setup) {
    const bool can = (config_.attributes & dfu_can_upload) != 0;
    if (!can || setup.length > config_.transfer_size)
        return illegal();
    if (state_ == dfu_state::dfu_idle)
        start_upload();
    bytes block = upload_block(setup.value, setup.length);
    state_ = block.size() < setup.length ? dfu_state::dfu_idle : dfu_state::upload_idle;
    return done(std::move(block));
}

control_result dfu_device::get_status() {
    if (state_ == dfu_state::dnload_sync)
        settle_download();
    else if (state_ == dfu_state::manifest_sync)
        settle_manifestation();
    return status_reply();
}

control_result dfu_device::abort() {
    if (config_.failing_abort == ++aborts_)
        enter(dfu_state::error, dfu_status::err_unknown);
    else
        state_ = dfu_state::dfu_idle;
    return done();
}

control_result dfu_device::clear_status() {
    if (config_.error_sticks)
        return done();
    state_ = dfu_state::dfu_idle;
    status_ = dfu_status::ok;
    return done();
}

control_result dfu_device::illegal() {
    if (state_ != dfu_state::error) {
        state_ = dfu_state::error;
        status_ = dfu_status::err_stalledpkt;
    }
    return stall();
}

control_result dfu_device::status_reply() const {
    return status_reply(config_.poll_timeout_ms);
}

control_result dfu_device::status_reply(uint32_t poll) const {
    return done({static_cast<uint8_t>(status_), static_cast<uint8_t>(poll & 0xff),
                 static_cast<uint8_t>((poll >> 8) & 0xff),
                 static_cast<uint8_t>((poll >> 16) & 0xff), static_cast<uint8_t>(state_), 0});
}

control_result dfu_device::state_reply() const {
    return done({static_cast<uint8_t>(state_)});
}

// The host has waited bwPollTimeout since the busy answer: the device has moved on.
void dfu_device::finish_waiting() {
    if (state_ == dfu_state::dnbusy) {
        state_ = dfu_state::dnload_sync;
    } else if (state_ == dfu_state::manifest && !config_.manifest_forever) {
        const bool tolerant = (config_.attributes & dfu_manifestation_tolerant) != 0;
        manifested_ = true;
        state_ = tolerant ? dfu_state::manifest_sync : dfu_state::manifest_wait_reset;
    }
}

void dfu_device::settle_download() {
    if (pending_status_ != dfu_status::ok) {
        status_ = std::exchange(pending_status_, dfu_status::ok);
        state_ = dfu_state::error;
    } else if (config_.busy_forever || busy_polls_left_ > 0) {
        busy_polls_left_ -= busy_polls_left_ > 0 ? 1 : 0;
        state_ = dfu_state::dnbusy;
    } else {
        state_ = dfu_state::dnload_idle;
    }
}

void dfu_device::settle_manifestation() {
    state_ = manifested_ ? dfu_state::dfu_idle : dfu_state::manifest;
    manifested_ = false;
}

afterwards dfu_device::switch_mode(dfu_state entered) {
    replace_descriptors(dfu_descriptors(config_, !runtime_state(entered)));
    state_ = entered;
    status_ = dfu_status::ok;
    pending_status_ = dfu_status::ok;
    return afterwards::reenumerate;
}

bool dfu_device::allowed(const setup_packet& setup) const {
    if (setup.request >= request_kinds.size())
        return false;
    const auto r = static_cast<request>(setup.request);
    return matches(request_kinds[r], setup) && (accepted(state_) & bit(r)) != 0;
}

} // namespace sim
