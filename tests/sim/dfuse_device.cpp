// SPDX-License-Identifier: MIT
#include "sim/dfuse_device.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace sim {
namespace {

constexpr uint8_t command_get = 0x00;
constexpr uint8_t command_set_address = 0x21;
constexpr uint8_t command_erase = 0x41;
constexpr uint8_t command_read_unprotect = 0x92;
constexpr uint32_t option_bytes_start = 0x1FFFF800;

control_result done(bytes data = {}, afterwards then = afterwards::stay) {
    return {transfer_status::ok, std::move(data), then};
}

uint32_t le32(const bytes& data, std::size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

// The base model's own download rules are not used; only its descriptors, states and resets.
dfu_config base_of(const dfuse_config& config) {
    dfu_config base = config;
    base.manifest_forever = true; // after the leave request dfuMANIFEST lasts
    base.busy_forever = false;
    base.failing_block.reset();
    base.memory.clear();
    return base;
}

} // namespace

bytes dfuse_pattern(std::size_t length) {
    bytes data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(i % 251);
    return data;
}

dfuse_config tolvekstation() {
    // Read protection off (0xa5 0x5a), the user bytes at their defaults, no write protection.
    const bytes factory_option_bytes{0xa5, 0x5a, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00,
                                     0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00};
    dfuse_config config;
    config.vendor_id = 0x0483;
    config.runtime_product_id = 0xdf11; // never used: the boot loader has no run-time mode
    config.dfu_product_id = 0xdf11;
    config.device_version = 0x2200;
    config.manufacturer = "Tolvek";
    config.product = "TolvekStation PRO";
    config.serial_number = "TS0001";
    config.attributes = dfu_can_download | dfu_can_upload | dfu_will_detach;
    config.detach_timeout_ms = 255;
    config.transfer_size = 2048;
    config.dfu_version = 0x011a;
    config.alternate_names = {"@Internal Flash  /0x08000000/256*002Kg",
                              "@Option Bytes  /0x1FFFF800/01*016 e",
                              "@System Memory /0x1FFFF000/01*002Ka"};
    config.initial_state = dfu_state::dfu_idle;
    config.reset_in_dfu_mode = dfu_reset_effect::stay_in_dfu;
    config.regions = {
        {0x08000000, 512 * 1024, 2048, true, true, true, {}},
        {option_bytes_start, 16, 0, true, false, true, factory_option_bytes},
        {0x1FFFF000, 2048, 0, true, false, false, {}},
    };
    config.initial_address_pointer = 0x08000000;
    return config;
}

bool operator==(const dfuse_op& a, const dfuse_op& b) {
    return a.kind == b.kind && a.address == b.address && a.length == b.length &&
           a.status == b.status;
}

const char* to_string(dfuse_op_kind kind) {
    switch (kind) {
    case dfuse_op_kind::set_address:
        return "set_address";
    case dfuse_op_kind::erase_page:
        return "erase_page";
    case dfuse_op_kind::mass_erase:
        return "mass_erase";
    case dfuse_op_kind::read_unprotect:
        return "read_unprotect";
    case dfuse_op_kind::write:
        return "write";
    case dfuse_op_kind::leave:
        return "leave";
    case dfuse_op_kind::upload:
        return "upload";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, const dfuse_op& op) {
    const auto flags = out.flags();
    out << to_string(op.kind) << " 0x" << std::hex << op.address << std::dec << " +" << op.length;
    if (op.status != dfu_status::ok)
        out << " status " << static_cast<int>(op.status);
    out.flags(flags);
    return out;
}

bool dfuse_range::overlaps(uint32_t address, uint32_t length) const {
    const uint64_t end = uint64_t{address} + length;
    return length > 0 && size > 0 && address < uint64_t{start} + size && start < end;
}

bool dfuse_device::region_memory::holds(uint32_t address, uint32_t length) const {
    const uint64_t end = uint64_t{layout.start} + layout.size;
    return address >= layout.start && uint64_t{address} + length <= end;
}

dfuse_device::dfuse_device(dfuse_config config)
    : dfu_device(base_of(config)), dfuse_(std::move(config)),
      pointer_(dfuse_.initial_address_pointer) {
    for (const dfuse_region& layout : dfuse_.regions) {
        bytes content = layout.initial.empty() ? dfuse_pattern(layout.size) : layout.initial;
        content.resize(layout.size, 0xff);
        memory_.push_back({layout, std::move(content)});
    }
}

bytes dfuse_device::flash() const {
    const auto guard = hold();
    return memory_.empty() ? bytes{} : memory_.front().content;
}

void dfuse_device::set_flash(bytes content) {
    const auto guard = hold();
    if (memory_.empty())
        return;
    content.resize(memory_.front().layout.size, 0xff);
    memory_.front().content = std::move(content);
}

bytes dfuse_device::option_bytes() const {
    return region(option_bytes_start);
}

bytes dfuse_device::region(uint32_t start) const {
    const auto guard = hold();
    for (const region_memory& r : memory_)
        if (r.layout.start == start)
            return r.content;
    return {};
}

void dfuse_device::set_region(uint32_t start, bytes content) {
    const auto guard = hold();
    for (region_memory& r : memory_) {
        if (r.layout.start == start) {
            content.resize(r.layout.size, 0xff);
            r.content = std::move(content);
        }
    }
}

uint32_t dfuse_device::address_pointer() const {
    const auto guard = hold();
    return pointer_;
}

uint32_t dfuse_device::early_polls() const {
    const auto guard = hold();
    return early_polls_;
}

uint64_t dfuse_device::busy_ms_reported() const {
    const auto guard = hold();
    return busy_ms_;
}

uint32_t dfuse_device::data_blocks() const {
    const auto guard = hold();
    return data_blocks_;
}

std::vector<dfuse_op> dfuse_device::dfuse_log() const {
    const auto guard = hold();
    return log_;
}

control_result dfuse_device::download(const setup_packet& setup, const bytes& out_data) {
    const bool can = (config().attributes & dfu_can_download) != 0;
    if (!can || setup.length > config().transfer_size)
        return illegal();
    if (setup.length == 0)
        return leave_request();
    if (setup.value == 0)
        return command(out_data);
    if (setup.value == 1)
        return illegal();
    return data_block(setup.value, out_data);
}

control_result dfuse_device::command(const bytes& payload) {
    const std::size_t length = payload.size();
    const uint8_t code = length > 0 ? payload[0] : 0xff;
    if (code == command_set_address && length == 5) {
        pointer_ = le32(payload, 1);
        operation({dfuse_op_kind::set_address, pointer_, 0, dfu_status::ok}, 0);
    } else if (code == command_erase && length == 5) {
        const uint32_t address = le32(payload, 1);
        uint32_t page_start = address;
        dfu_status status = dfu_status::err_erase;
        if (dfuse_.failing_erase_page != ++erase_pages_)
            status = erase_page(address, page_start);
        operation({dfuse_op_kind::erase_page, page_start, 0, status}, dfuse_.erase_page_ms);
    } else if (code == command_erase && length == 1) {
        mass_erase();
        operation({dfuse_op_kind::mass_erase, 0, 0, dfu_status::ok}, dfuse_.mass_erase_ms);
    } else if (code == command_read_unprotect && length == 1) {
        mass_erase();
        unprotecting_ = true;
        operation({dfuse_op_kind::read_unprotect, 0, 0, dfu_status::ok}, dfuse_.mass_erase_ms);
    } else {
        return illegal();
    }
    return done();
}

control_result dfuse_device::data_block(uint16_t block, const bytes& data) {
    ++data_blocks_;
    const uint64_t target =
        uint64_t{pointer_} + uint64_t{static_cast<uint16_t>(block - 2)} * config().transfer_size;
    const auto length = static_cast<uint32_t>(data.size());
    const auto address = static_cast<uint32_t>(target);
    dfu_status status = dfu_status::ok;
    region_memory* r = target <= UINT32_MAX ? find(address, length) : nullptr;
    if (dfuse_.failing_data_block == data_blocks_) {
        status = dfuse_.failing_data_status;
    } else if (!r || !r->layout.writeable) {
        status = dfu_status::err_address;
    } else {
        const auto at = r->content.begin() + (address - r->layout.start);
        const bool erased = std::all_of(at, at + length, [](uint8_t cell) { return cell == 0xff; });
        if (r->layout.erasable && !erased)
            status = dfu_status::err_prog;
        else
            std::copy(data.begin(), data.end(), at);
        if (dfuse_.corrupted_data_block == data_blocks_ && dfuse_.corrupted_byte_offset < length)
            at[dfuse_.corrupted_byte_offset] ^= 0xff;
    }
    operation({dfuse_op_kind::write, address, length, status}, dfuse_.program_ms);
    const bool leaving = dfuse_.leave_after_data_block == data_blocks_;
    return done({}, leaving ? afterwards::disappear : afterwards::stay);
}

control_result dfuse_device::leave_request() {
    log_op({dfuse_op_kind::leave, pointer_, 0, dfu_status::ok});
    phase_ = phase::leaving;
    enter(dfu_state::manifest_sync);
    const bool at_once = dfuse_.on_leave == leave_effect::leave_at_once;
    return done({}, at_once ? afterwards::disappear : afterwards::stay);
}

control_result dfuse_device::upload(const setup_packet& setup) {
    const bool can = (config().attributes & dfu_can_upload) != 0;
    if (!can || setup.length > config().transfer_size || setup.value == 1)
        return illegal();
    bytes block;
    uint32_t address = 0;
    if (setup.value == 0) {
        block = {command_get, command_set_address, command_erase, command_read_unprotect};
        block.resize(std::min<std::size_t>(block.size(), setup.length));
    } else {
        const uint64_t target =
            uint64_t{pointer_} +
            uint64_t{static_cast<uint16_t>(setup.value - 2)} * config().transfer_size;
        address = static_cast<uint32_t>(target);
        const region_memory* r = target <= UINT32_MAX ? find(address) : nullptr;
        dfu_status refusal = dfu_status::ok;
        if (!r || !r->layout.readable)
            refusal = dfu_status::err_address;
        else if (read_protected(address, setup.length))
            refusal = dfu_status::err_vendor;
        if (refusal != dfu_status::ok) {
            log_op({dfuse_op_kind::upload, address, 0, refusal});
            enter(dfu_state::error, refusal);
            return stall();
        }
        const uint32_t offset = address - r->layout.start;
        uint32_t count = std::min<uint32_t>(setup.length, r->layout.size - offset);
        if (++upload_blocks_ == dfuse_.short_upload_block)
            count /= 2;
        const auto at = r->content.begin() + offset;
        block.assign(at, at + count);
    }
    log_op({dfuse_op_kind::upload, address, static_cast<uint32_t>(block.size()), dfu_status::ok});
    enter(block.size() < setup.length ? dfu_state::dfu_idle : dfu_state::upload_idle);
    return done(std::move(block));
}

control_result dfuse_device::get_status() {
    note_poll();
    const dfu_state state = current_state();
    if (state != dfu_state::dnload_sync && state != dfu_state::manifest_sync)
        phase_ = phase::none; // an error or an abort came between
    switch (std::exchange(phase_, phase::none)) {
    case phase::busy:
        if (busy_left_ > 0)
            return answer_busy();
        finish_operation();
        return status_reply(0);
    case phase::leaving: {
        if (dfuse_.on_leave == leave_effect::stay_busy) {
            phase_ = phase::leaving;
            enter(dfu_state::dnbusy);
            return status_reply(0);
        }
        enter(dfu_state::manifest);
        control_result reply = status_reply(0);
        if (dfuse_.on_leave == leave_effect::leave_after_status)
            reply.then = afterwards::disappear;
        return reply;
    }
    case phase::none:
        break;
    }
    return status_reply(dfuse_.idle_poll_timeout_ms);
}

// A reset reboots the device: the address pointer and any operation in progress are gone.
afterwards dfuse_device::on_reset() {
    const afterwards then = dfu_device::on_reset();
    restart();
    return then;
}

dfuse_device::region_memory* dfuse_device::find(uint32_t address, uint32_t length) {
    for (region_memory& r : memory_)
        if (r.holds(address, length))
            return &r;
    return nullptr;
}

const dfuse_device::region_memory* dfuse_device::find(uint32_t address) const {
    for (const region_memory& r : memory_)
        if (r.holds(address, 1))
            return &r;
    return nullptr;
}

dfu_status dfuse_device::erase_page(uint32_t address, uint32_t& page_start) {
    region_memory* r = find(address, 1);
    if (!r || !r->layout.erasable || r->layout.page_size == 0)
        return dfu_status::err_address;
    const uint32_t offset = (address - r->layout.start) / r->layout.page_size * r->layout.page_size;
    page_start = r->layout.start + offset;
    const uint32_t end = std::min(offset + r->layout.page_size, r->layout.size);
    std::fill(r->content.begin() + offset, r->content.begin() + end, uint8_t{0xff});
    return dfu_status::ok;
}

void dfuse_device::mass_erase() {
    for (region_memory& r : memory_)
        if (r.layout.erasable)
            std::fill(r.content.begin(), r.content.end(), uint8_t{0xff});
}

void dfuse_device::log_op(dfuse_op op) {
    if (logging())
        log_.push_back(op);
}

void dfuse_device::operation(dfuse_op op, uint32_t poll_timeout_ms) {
    log_op(op);
    pending_ = op.status;
    pending_timeout_ms_ = poll_timeout_ms;
    busy_left_ = std::max<uint32_t>(dfuse_.busy_answers, 1);
    phase_ = phase::busy;
    enter(dfu_state::dnload_sync);
}

// The one dfuDNBUSY answer of an operation. The model does not wait, but notes when the host
// may poll again.
control_result dfuse_device::answer_busy() {
    const uint32_t timeout = next_busy_timeout() & 0xffffff;
    enter(dfu_state::dnbusy);
    phase_ = phase::busy;
    if (busy_left_ != UINT32_MAX)
        --busy_left_;
    busy_ms_ += timeout;
    if (timeout > 0)
        poll_due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    control_result reply = status_reply(timeout);
    if (dfuse_.done_after_busy_answers && busy_left_ == 0) {
        phase_ = phase::none;
        finish_operation();
    }
    if (unprotecting_) {
        // READ_UNPROTECT ends in a reset: the device comes back at a new address, in dfuIDLE.
        restart();
        enter(dfu_state::dfu_idle);
        reply.then = afterwards::reenumerate;
    }
    return reply;
}

void dfuse_device::finish_operation() {
    if (pending_ != dfu_status::ok)
        enter(dfu_state::error, std::exchange(pending_, dfu_status::ok));
    else
        enter(dfu_state::dnload_idle);
}

uint32_t dfuse_device::next_busy_timeout() {
    const std::vector<uint32_t>& cycle = dfuse_.busy_timeouts_ms;
    const uint32_t answer = busy_answers_given_++;
    return cycle.empty() ? pending_timeout_ms_ : cycle[answer % cycle.size()];
}

bool dfuse_device::read_protected(uint32_t address, uint32_t length) const {
    return std::any_of(dfuse_.read_protected.begin(), dfuse_.read_protected.end(),
                       [&](const dfuse_range& range) { return range.overlaps(address, length); });
}

void dfuse_device::note_poll() {
    if (!poll_due_)
        return;
    if (std::chrono::steady_clock::now() < *poll_due_)
        ++early_polls_;
    poll_due_.reset();
}

void dfuse_device::restart() {
    phase_ = phase::none;
    pending_ = dfu_status::ok;
    pending_timeout_ms_ = 0;
    busy_left_ = 0;
    unprotecting_ = false;
    pointer_ = dfuse_.initial_address_pointer;
}

} // namespace sim
