// SPDX-License-Identifier: MIT
#pragma once

#include "sim/usb_device.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class dfu_state : uint8_t {
    app_idle = 0,
    app_detach = 1,
    dfu_idle = 2,
    dnload_sync = 3,
    dnbusy = 4,
    dnload_idle = 5,
    manifest_sync = 6,
    manifest = 7,
    manifest_wait_reset = 8,
    upload_idle = 9,
    error = 10,
};

enum class dfu_status : uint8_t {
    ok = 0x00,
    err_target = 0x01,
    err_file = 0x02,
    err_write = 0x03,
    err_erase = 0x04,
    err_check_erased = 0x05,
    err_prog = 0x06,
    err_verify = 0x07,
    err_address = 0x08,
    err_notdone = 0x09,
    err_firmware = 0x0a,
    err_vendor = 0x0b,
    err_usbr = 0x0c,
    err_por = 0x0d,
    err_unknown = 0x0e,
    err_stalledpkt = 0x0f,
};

// bmAttributes of the functional descriptor.
inline constexpr uint8_t dfu_can_download = 0x01;
inline constexpr uint8_t dfu_can_upload = 0x02;
inline constexpr uint8_t dfu_manifestation_tolerant = 0x04;
inline constexpr uint8_t dfu_will_detach = 0x08;

// The class requests as fault injection names them.
inline constexpr request_kind dfu_detach{0x21, 0, std::nullopt};
inline constexpr request_kind dfu_dnload{0x21, 1, std::nullopt};
inline constexpr request_kind dfu_upload{0xa1, 2, std::nullopt};
inline constexpr request_kind dfu_getstatus{0xa1, 3, std::nullopt};
inline constexpr request_kind dfu_clrstatus{0x21, 4, std::nullopt};
inline constexpr request_kind dfu_getstate{0xa1, 5, std::nullopt};
inline constexpr request_kind dfu_abort{0x21, 6, std::nullopt};

// What a USB reset does to a device in DFU mode.
enum class dfu_reset_effect {
    start_firmware, // re-enumerates in run-time mode at a new address
    stay_in_dfu,    // keeps its address and handle, back in dfuIDLE
};

struct dfu_config {
    uint16_t vendor_id = 0x1209;
    uint16_t runtime_product_id = 0x7001;
    uint16_t dfu_product_id = 0xdf11;
    uint16_t device_version = 0x0200;
    std::optional<std::string> manufacturer = "Tolvek";
    std::optional<std::string> product = "TolvekStation PRO";
    std::optional<std::string> serial_number = "TS0001";
    uint8_t max_packet_size0 = 64;

    uint8_t attributes = dfu_can_download | dfu_can_upload | dfu_manifestation_tolerant;
    uint16_t detach_timeout_ms = 1000;
    uint16_t transfer_size = 64;
    uint16_t dfu_version = 0x0110;
    // Names of the DFU-mode alternate settings; none gives one unnamed alternate setting.
    std::vector<std::string> alternate_names;
    // Replaces the functional descriptor built from the fields above (both modes).
    std::optional<bytes> functional_descriptor;
    // Reply to GET_DESCRIPTOR(0x21); none stalls as many devices do.
    std::optional<bytes> functional_descriptor_reply;

    // app_idle or app_detach start in run-time mode, any other state in DFU mode.
    dfu_state initial_state = dfu_state::dfu_idle;
    dfu_status initial_status = dfu_status::ok;
    uint32_t poll_timeout_ms = 0;      // bwPollTimeout, 24 bits; only reported, never waited
    uint32_t busy_polls_per_block = 1; // GETSTATUS answers with dfuDNBUSY per block
    dfu_reset_effect reset_in_dfu_mode = dfu_reset_effect::start_firmware;
    bytes memory;
    // Control requests served in the device's life; see usb_device::set_request_limit.
    std::optional<uint32_t> request_limit;

    // Faults.
    std::optional<uint16_t> failing_block; // its GETSTATUS reports failing_status, dfuERROR
    dfu_status failing_status = dfu_status::err_write;
    bool busy_forever = false;     // every download GETSTATUS answers dfuDNBUSY
    bool manifest_forever = false; // GETSTATUS keeps answering dfuMANIFEST
    bool error_sticks = false;     // DFU_CLRSTATUS is taken, but the error stays
    // That DFU_ABORT (1-based over the device's life) is taken, but leaves the device in
    // dfuERROR with errUNKNOWN instead of dfuIDLE: it could not settle and cannot say why.
    std::optional<uint32_t> failing_abort;
};

// A DFU 1.1 device. The model has no clock: the request after a dfuDNBUSY or dfuMANIFEST answer
// is taken to come after bwPollTimeout. A download (from dfuIDLE on) replaces the memory with
// the blocks in the order they arrive, whatever their block numbers (the log has those); an
// upload reads the memory from its start in consecutive blocks. A DfuSe model derives from it and
// overrides the block hooks and the descriptors.
// The descriptors of the device in run-time mode or in DFU mode.
device_config dfu_descriptors(const dfu_config& config, bool dfu_mode);

class dfu_device : public usb_device {
  public:
    explicit dfu_device(dfu_config config);

    dfu_state state() const;
    dfu_status status() const;
    bool in_dfu_mode() const;
    bytes memory() const;
    void set_memory(bytes memory);

  protected:
    // Run with the mutex held.
    virtual void start_download();
    virtual dfu_status download_block(uint16_t block_number, const bytes& data);
    virtual void start_upload();
    virtual bytes upload_block(uint16_t block_number, uint16_t length);

    // The DFU-mode requests DFU_DNLOAD, DFU_UPLOAD and DFU_GETSTATUS, called once the state
    // accepts the request (run with the mutex held). A model that means something else by them,
    // as DfuSe does, replaces them whole and keeps the state rules, DFU_ABORT, DFU_CLRSTATUS,
    // DFU_GETSTATE and the resets of this model.
    virtual control_result download(const setup_packet& setup, const bytes& out_data);
    virtual control_result upload(const setup_packet& setup);
    virtual control_result get_status();

    const dfu_config& config() const { return config_; }
    bytes& stored() { return memory_; }
    dfu_state current_state() const { return state_; }
    dfu_status current_status() const { return status_; }
    void enter(dfu_state state, dfu_status status = dfu_status::ok) {
        state_ = state;
        status_ = status;
    }
    // Stalls the request; the device goes to dfuERROR with errSTALLEDPKT unless already there.
    control_result illegal();
    // The 6 bytes of DFU_GETSTATUS for the present state and status.
    control_result status_reply(uint32_t poll_timeout_ms) const;

    control_result class_request(const setup_packet& setup, const bytes& out_data) override;
    afterwards on_reset() override;

  private:
    control_result runtime_request(const setup_packet& setup);
    control_result dfu_request(const setup_packet& setup, const bytes& out_data);
    control_result abort();
    control_result clear_status();
    control_result status_reply() const;
    control_result state_reply() const;
    void finish_waiting();
    void settle_download();
    void settle_manifestation();
    afterwards switch_mode(dfu_state entered);
    bool allowed(const setup_packet& setup) const;

    dfu_config config_;
    dfu_state state_;
    dfu_status status_;
    bytes memory_;
    std::size_t upload_offset_ = 0;
    uint32_t busy_polls_left_ = 0;
    uint32_t aborts_ = 0;
    dfu_status pending_status_ = dfu_status::ok;
    bool manifested_ = false;
};

} // namespace sim
