// SPDX-License-Identifier: MIT
#pragma once

#include "sim/dfu_device.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// One memory region of a DfuSe device, addressed by absolute address. All regions share one
// address space, whichever alternate setting is selected, as on the boot loaders this models:
// the alternate setting names only tell the host the layout.
struct dfuse_region {
    uint32_t start = 0;
    uint32_t size = 0;
    uint32_t page_size = 0; // ERASE_PAGE erases the page of this size holding the address
    bool readable = true;
    bool erasable = false;
    bool writeable = false;
    bytes initial; // the content at plug time; empty: dfuse_pattern(size)
};

// A range of absolute addresses: `size` bytes from `start`.
struct dfuse_range {
    uint32_t start = 0;
    uint32_t size = 0;
    bool overlaps(uint32_t address, uint32_t length) const;
};

// What the device does after the leave request: most answer dfuMANIFEST first.
enum class leave_effect {
    stay,               // stays on the bus in dfuMANIFEST, answering status requests
    leave_after_status, // the GETSTATUS that answers dfuMANIFEST is the last request it answers
    leave_at_once,      // leaves the bus right after the leave request (DNLOAD of length 0)
    stay_busy,          // answers dfuDNBUSY instead, for ever, as a device stuck rebooting
};

// The fields of dfu_config give the descriptors, the strings, the transfer size, the reset
// effect and the request limit; DfuSe ignores its poll_timeout_ms, busy_polls_per_block,
// memory, failing_block, busy_forever and manifest_forever.
struct dfuse_config : dfu_config {
    std::vector<dfuse_region> regions; // the first is "the flash"; see dfuse_device::flash()
    uint32_t initial_address_pointer = 0x08000000; // also after a reset and READ_UNPROTECT

    // bwPollTimeout of the dfuDNBUSY answers after each operation; SET_ADDRESS reports 0.
    uint32_t erase_page_ms = 20;
    uint32_t mass_erase_ms = 40; // also READ_UNPROTECT; a host takes exactly 100 ms as a
                                 // 35-second mass erase, so keep clear of it
    uint32_t program_ms = 5;     // per data block
    // bwPollTimeout of the status answers outside an operation (dfuIDLE after an abort, say).
    uint32_t idle_poll_timeout_ms = 0;
    // dfuDNBUSY answers per operation, each with the operation's poll timeout (0 counts as 1;
    // UINT32_MAX: busy for ever, a device stuck in its operation).
    uint32_t busy_answers = 1;
    // When not empty, the n-th dfuDNBUSY answer of the device's life (1-based) reports element
    // (n - 1) % size instead of the operation's own poll timeout: timeouts that vary from one
    // answer to the next, zero among them if it holds zeros.
    std::vector<uint32_t> busy_timeouts_ms;

    // The operation is over once its last busy answer is given: the next request finds the
    // device in dfuDNLOAD-IDLE (or dfuERROR), as with a host that stops polling at dfuDNBUSY
    // because the device may reset (will-reset).
    bool done_after_busy_answers = false;

    leave_effect on_leave = leave_effect::leave_after_status;

    // Faults; counts are 1-based over the device's life.
    std::optional<uint32_t> failing_data_block; // its status reports failing_data_status
    dfu_status failing_data_status = dfu_status::err_write; // nothing of that block is programmed
    std::optional<uint32_t> leave_after_data_block; // stored, then the device leaves the bus
    std::optional<uint32_t> failing_erase_page;     // that ERASE_PAGE reports errERASE
    // That data block is stored with the bits of its byte at corrupted_byte_offset inverted
    // (no byte when the block is shorter), and its status reports success all the same.
    std::optional<uint32_t> corrupted_data_block;
    uint32_t corrupted_byte_offset = 0;
    // That memory upload block (wValue >= 2) returns only the first half of what it was asked,
    // as a device that cuts a read short, and the upload ends as after any short block.
    std::optional<uint32_t> short_upload_block;
    // Read-protected ranges: an upload block that touches one stalls into dfuERROR with errVENDOR,
    // as a boot loader with read-out protection does; erasing and writing work as elsewhere.
    std::vector<dfuse_range> read_protected;
};

// The TolvekStation PRO's boot loader: DFU mode only, 0483:df11, DfuSe (bcdDFUVersion 0x011a),
// wTransferSize 2048, can download, can upload, will detach; 512 KiB of flash in 2 KiB pages at
// 0x08000000 (alternate setting 0), 16 option bytes at 0x1FFFF800 (alternate setting 1,
// readable and writeable, not erasable) and 2 KiB of system memory at 0x1FFFF000 (alternate
// setting 2, read-only). A USB reset keeps it in DFU mode at its address. bmAttributes 0x0b as
// on STM32-style boot loaders: will-detach only matters in run-time mode, which it never enters,
// and it is not manifestation tolerant, which the DfuSe leave request does not consult.
dfuse_config tolvekstation();

// The known content of unwritten regions: byte i is i % 251, never 0xff.
bytes dfuse_pattern(std::size_t length);

enum class dfuse_op_kind {
    set_address,
    erase_page,
    mass_erase,
    read_unprotect,
    write,
    leave,
    upload,
};

// One DfuSe operation as the device carried it out (or refused it: status is not ok). Only write
// and upload have a length; it is 0 for the others.
// set_address: the new pointer. erase_page: the page start (the address sent when outside
// erasable memory or failed by failing_erase_page). mass_erase, read_unprotect: address 0. write:
// where the data landed (would have landed) and its length. leave: the address pointer then.
// upload: the address read and the bytes returned (wValue 0, the command list: address 0, length of
// the list).
struct dfuse_op {
    dfuse_op_kind kind = dfuse_op_kind::set_address;
    uint32_t address = 0;
    uint32_t length = 0;
    dfu_status status = dfu_status::ok;
};

bool operator==(const dfuse_op& a, const dfuse_op& b);
const char* to_string(dfuse_op_kind kind);
std::ostream& operator<<(std::ostream& out, const dfuse_op& op);

// DfuSe on the wire, as the device sees it:
// - DFU_DNLOAD wValue 0 is a command: 0x21 + address SET_ADDRESS, 0x41 + address ERASE_PAGE,
//   0x41 alone MASS_ERASE (all erasable memory), 0x92 alone READ_UNPROTECT (mass erase, then the
//   GETSTATUS after the command is answered (dfuDNBUSY) and the device re-enumerates at a new
//   address, in dfuIDLE). An unknown command or a bad length stalls the request: dfuERROR,
//   errSTALLEDPKT (as any illegal request). So does wValue 1.
// - DFU_DNLOAD wValue >= 2 with data programs at pointer + (wValue - 2) * transfer_size. Cells of
//   erasable regions must be erased (0xff), else errPROG and nothing is programmed; cells of
//   writeable regions that cannot be erased (option bytes) are overwritten. A block not wholly
//   inside one writeable region: errADDRESS. ERASE_PAGE outside erasable memory: errADDRESS.
// - Each command or data block: the next GETSTATUS answers dfuDNBUSY with the operation's poll
//   timeout (the next busy_answers ones do), the one after that dfuDNLOAD-IDLE (OK) or dfuERROR
//   with the fault's status; memory changes when the request arrives. No clock drives the state
//   machine, but early_polls() counts the GETSTATUS requests that came before the reported poll
//   timeout had really passed.
// - DFU_DNLOAD of length 0 in dfuIDLE or dfuDNLOAD-IDLE is the leave request: the next GETSTATUS
//   answers dfuMANIFEST, OK; then as on_leave says. Leaving is leaving the bus for good.
// - DFU_UPLOAD wValue 0 returns the commands (0x00 0x21 0x41 0x92); wValue >= 2 reads at
//   pointer + (wValue - 2) * transfer_size inside one readable region, short at its end (and
//   back to dfuIDLE, as any short upload block); outside readable memory the request stalls into
//   dfuERROR with errADDRESS, in a read-protected range with errVENDOR. wValue 1 stalls
//   (errSTALLEDPKT).
class dfuse_device : public dfu_device {
  public:
    explicit dfuse_device(dfuse_config config);

    bytes flash() const;                // the first region
    void set_flash(bytes content);      // resized to the region, padded with 0xff
    bytes option_bytes() const;         // the region at 0x1FFFF800, empty where there is none
    bytes region(uint32_t start) const; // the region starting there, empty where there is none
    void set_region(uint32_t start, bytes content);
    uint32_t address_pointer() const;
    uint32_t early_polls() const;
    uint64_t busy_ms_reported() const;
    uint32_t data_blocks() const;
    std::vector<dfuse_op> dfuse_log() const;

  protected:
    control_result download(const setup_packet& setup, const bytes& out_data) override;
    control_result upload(const setup_packet& setup) override;
    control_result get_status() override;
    afterwards on_reset() override;

  private:
    struct region_memory {
        dfuse_region layout;
        bytes content;
        bool holds(uint32_t address, uint32_t length) const;
    };

    control_result command(const bytes& payload);
    control_result data_block(uint16_t block, const bytes& data);
    control_result leave_request();
    region_memory* find(uint32_t address, uint32_t length);
    const region_memory* find(uint32_t address) const;
    dfu_status erase_page(uint32_t address, uint32_t& page_start);
    void mass_erase();
    void operation(dfuse_op op, uint32_t poll_timeout_ms);
    void log_op(dfuse_op op);
    control_result answer_busy();
    void finish_operation();
    uint32_t next_busy_timeout();
    bool read_protected(uint32_t address, uint32_t length) const;
    void note_poll();
    void restart();

    enum class phase { none, busy, leaving };

    dfuse_config dfuse_;
    std::vector<region_memory> memory_;
    uint32_t pointer_;
    phase phase_ = phase::none;
    dfu_status pending_ = dfu_status::ok;
    uint32_t pending_timeout_ms_ = 0;
    uint32_t busy_left_ = 0;
    bool unprotecting_ = false;
    uint32_t data_blocks_ = 0;
    uint32_t upload_blocks_ = 0;
    uint32_t erase_pages_ = 0;
    uint32_t busy_answers_given_ = 0;
    std::optional<std::chrono::steady_clock::time_point> poll_due_;
    uint32_t early_polls_ = 0;
    uint64_t busy_ms_ = 0;
    std::vector<dfuse_op> log_;
};

} // namespace sim
