// SPDX-License-Identifier: MIT
#include "dfuse/commands.h"
#include "dfuse/dfuse_context.h"
#include "usb/usb_error.h"

#include "core/fatal.h"
#include "core/little_endian.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfu/busy_limit.h"
#include "dfu/requests.h"
#include "dfuse/memory_layout.h"
#include "dfuse/option_string.h"

#include <algorithm>
#include <cstdio>

namespace {

// A device that answers busy without a poll timeout this many times in a row is stuck.
constexpr int MAX_ZERO_TIMEOUT_REPORTS = 100;
// Stalls are counted over the whole polling of one command or block, not in a row: three are
// forgiven, and the fourth is handled as a failed status request.
constexpr int MAX_STALLS = 3;
// Stands in for a poll timeout when the first status request stalls; being above zero, it lets
// poll_command retry that stall.
constexpr uint32_t INITIAL_COMMAND_WAIT_MS = 10;
// Some devices report exactly 100 ms for a mass erase that really takes up to half a minute.
constexpr uint32_t MASS_ERASE_REPORTED_MS = 100;
constexpr uint32_t MASS_ERASE_WAIT_MS = 35000;

// Indexed by the command's number, so the order has to follow dfuse_command; send_dfuse_command
// checks the range before the lookups.
const char* const COMMAND_NAMES[] = {"SET_ADDRESS", "ERASE_PAGE", "MASS_ERASE", "READ_UNPROTECT"};

// The command code, optionally followed by a four-byte address; `length` says how many of the
// bytes are sent, 1 or 5.
struct command_payload {
    uint8_t bytes[5];
    uint16_t length;
};

// The address goes out lowest byte first: code 0x21 with 0x08004000 becomes 21 00 40 00 08.
command_payload with_address(uint8_t code, uint32_t address) {
    command_payload payload{{code}, 5};
    write_le32(payload.bytes + 1, address);
    return payload;
}

// Looks the page up and remembers it as erased; a page the layout does not let us erase ends
// the call, whatever `force` says.
uint32_t prepare_page_erase(dfuse_context& ctx, const dfu_interface& dif, uint32_t address) {
    const memory_segment* segment = find_segment(dif.memory_layout.get(), address);
    if (!segment || !(segment->access & SEGMENT_ERASABLE)) {
        print_err(ctx, "Page at 0x%08x can not be erased\n", address);
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
    const uint32_t start = segment_page_start(*segment, address);
    if (ctx.verbose >= 1)
        print_err(ctx, "Erasing page size %i at address 0x%08x, page starting at 0x%08x\n",
                  segment->page_size, address, start);
    ctx.recent_erased_page = start;
    return start;
}

// For ERASE_PAGE this also checks the page against the layout and may end the call, so an
// unerasable page is refused before its command is sent. The last two commands do not use
// `address`.
command_payload build_payload(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                              int command) {
    switch (command) {
    case SET_ADDRESS:
        if (ctx.verbose >= 2)
            print_err(ctx, "  Setting address pointer to 0x%08x\n", address);
        return with_address(0x21, address);
    case ERASE_PAGE:
        prepare_page_erase(ctx, dif, address);
        return with_address(0x41, address);
    case MASS_ERASE:
        // Shares its code with ERASE_PAGE; the missing address is what makes it a mass erase, so
        // the length of 1 matters.
        return {{0x41}, 1};
    default:
        return {{0x92}, 1};
    }
}

// An erase that fails is the device refusing to erase; anything else failed on the bus.
engine_cause cause_of_failed(int command) {
    return command == ERASE_PAGE || command == MASS_ERASE ? engine_cause::erase_refused
                                                          : engine_cause::usb_failed;
}

[[noreturn]] void fail_transfer(dfuse_context& ctx, int result, const char* what_failed,
                                engine_cause cause) {
    print_err(ctx, "dfuse_download: libusb_control_transfer returned %d (%s)\n", result,
              usb_error_name(ctx, result));
    print_err(ctx, "%s: %d (%s)\n", what_failed, result, usb_error_name(ctx, result));
    end_engine_call(STATUS_IO_ERROR, cause);
}

// A stalled first request passes, because poll_command has set its state to busy by then. A device
// that goes straight to dfuERROR ends here with a protocol cause, not with the cause of a failed
// erase.
void check_first_command_report(dfuse_context& ctx, const dfu_status_report& status,
                                const char* name) {
    if (status.bState == STATE_DFU_DOWNLOAD_BUSY || status.bState == STATE_DFU_DOWNLOAD_IDLE)
        return;
    print_dfu_status_line(ctx, status, engine_stream::err);
    print_err(ctx, "Wrong state after command \"%s\" download\n", name);
    end_engine_call(STATUS_PROTOCOL, engine_cause::protocol);
}

// The pause before the next status request of a device that is still working: its poll
// timeout, but never less than the minimum. `fast` leaves the pacing to the requests alone.
void pause_before_next_poll(dfuse_context& ctx, const busy_deadline& deadline, uint32_t wait_ms) {
    if (!ctx.dfuse_settings.fast)
        deadline.sleep_within(std::max(wait_ms, MIN_POLL_INTERVAL_MS));
}

// A busy report that ends the polling (READ_UNPROTECT, a block with will-reset) still gets its
// poll timeout: the device is at work on what it was just sent.
void wait_before_moving_on(dfuse_context& ctx, const busy_deadline& deadline,
                           const dfu_status_report& status, uint32_t wait_ms) {
    if (!ctx.dfuse_settings.fast && status.bState == STATE_DFU_DOWNLOAD_BUSY && wait_ms != 0)
        deadline.sleep_within(wait_ms);
}

// A non-zero timeout starts the count again. A hundred zeros in a row end the call, which is why
// comparing with == is enough.
void count_zero_timeout(dfuse_context& ctx, const dfu_status_report& status, int& zero_timeouts) {
    if (status.bwPollTimeout != 0) {
        zero_timeouts = 0;
        return;
    }
    if (++zero_timeouts == MAX_ZERO_TIMEOUT_REPORTS) {
        print_err(ctx, "Device stuck after special command request\n");
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
}

// Asks for the status until the device leaves the busy state; its bStatus then decides between
// success and failure. READ_UNPROTECT returns after the first accepted report. `wait_ms` carries
// the last known poll timeout from round to round, for use when a request stalls.
int poll_command(dfuse_context& ctx, const dfu_interface& dif, int command) {
    const char* const name = COMMAND_NAMES[command];
    const busy_deadline deadline(ctx);
    uint32_t wait_ms = INITIAL_COMMAND_WAIT_MS;
    int stalls = 0;
    int zero_timeouts = 0;
    for (bool first = true;; first = false) {
        dfu_status_report status;
        const int result = dfu_get_status(dif, status);
        // A stall is retried while there is a non-zero wait to reuse: after a report that asked
        // for 0 ms, the next stall fails at once.
        if (result == LIBUSB_ERROR_PIPE && wait_ms != 0 && stalls < MAX_STALLS) {
            ++stalls;
            // dfu_get_status left dfuERROR here; busy keeps the loop going and passes the check of
            // the first report.
            status.bState = STATE_DFU_DOWNLOAD_BUSY;
            if (ctx.verbose >= 1)
                print_err(ctx, "* Device stalled USB pipe, reusing last poll timeout\n");
        } else if (result < 0) {
            print_err(ctx, "Error during special command \"%s\" get_status: %d (%s)\n", name,
                      result, usb_error_name(ctx, result));
            end_engine_call(STATUS_IO_ERROR, cause_of_failed(command));
        } else {
            wait_ms = status.bwPollTimeout;
        }
        if (first) {
            check_first_command_report(ctx, status, name);
            // Looked at in the first report alone; later reports set `wait_ms` again in the
            // ordinary way, while a stall in between reuses the 35 seconds.
            if (command == MASS_ERASE && status.bwPollTimeout == MASS_ERASE_REPORTED_MS) {
                print_out(ctx, "Setting timeout to 35 seconds\n");
                wait_ms = MASS_ERASE_WAIT_MS;
            }
        }
        if (ctx.verbose >= 2)
            print_err(ctx, "   Poll timeout %i ms on command %s (state=%s)\n",
                      static_cast<int>(wait_ms), name, dfu_state_name_or_unknown(status.bState));
        // The device erases itself and resets, so further status requests could go unanswered.
        if (command == READ_UNPROTECT) {
            wait_before_moving_on(ctx, deadline, status, wait_ms);
            return result;
        }
        count_zero_timeout(ctx, status, zero_timeouts);
        if (status.bState != STATE_DFU_DOWNLOAD_BUSY) {
            if (status.bStatus == DFU_STATUS_OK)
                return result;
            print_err(ctx, "%s not correctly executed\n", name);
            end_engine_call(STATUS_IO_ERROR, cause_of_failed(command));
        }
        // Checked after the finished case, so a command that completes in the last round still
        // counts as done.
        if (deadline.expired()) {
            report_busy_limit(ctx, status.bState);
            end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
        }
        // Setting the address pointer takes no time worth waiting for, unless the device
        // asks for some.
        if (command != SET_ADDRESS || wait_ms != 0)
            pause_before_next_poll(ctx, deadline, wait_ms);
    }
}

// Tells write_dfuse_block whether to stop asking. dfuERROR stops the polling too, and bStatus then
// tells failure from success. With will-reset a busy report is enough, since the device may reset
// before it answers again. The sync states keep the polling going.
bool ends_block_polling(dfuse_context& ctx, const dfu_status_report& status) {
    switch (status.bState) {
    case STATE_DFU_DOWNLOAD_IDLE:
    case STATE_DFU_ERROR:
        return true;
    case STATE_DFU_MANIFEST:
        print_out(ctx, "Transitioning to dfuMANIFEST state\n");
        return true;
    case STATE_DFU_DOWNLOAD_BUSY:
        return ctx.dfuse_settings.will_reset;
    default:
        return false;
    }
}

} // namespace

int send_dfuse_command(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                       int command) {
    if (command < SET_ADDRESS || command > READ_UNPROTECT) {
        print_err(ctx, "Non-supported special command %d\n", command);
        end_engine_call(STATUS_SOFTWARE, engine_cause::internal);
    }
    const command_payload payload = build_payload(ctx, dif, address, command);
    // Block number 0 marks the payload as a command, not as data.
    const int result =
        dfu_download(dif.handle.get(), dif.interface_number, payload.length, 0, payload.bytes);
    if (result < 0) {
        char what_failed[64];
        std::snprintf(what_failed, sizeof what_failed,
                      "Error during special command \"%s\" download", COMMAND_NAMES[command]);
        fail_transfer(ctx, result, what_failed, cause_of_failed(command));
    }
    return poll_command(ctx, dif, command);
}

// The block lands at the address pointer itself, as block 2 is zero transfer sizes past it, so a
// caller writing data sets the pointer before each block. `length` has to fit in 16 bits, or the
// cast would cut it: 65536 would be sent as 0, the leave request.
int write_dfuse_block(dfuse_context& ctx, const dfu_interface& dif, const uint8_t* data,
                      int length) {
    const int sent = dfu_download(dif.handle.get(), dif.interface_number,
                                  static_cast<uint16_t>(length), DFUSE_DATA_BLOCK, data);
    if (sent < 0)
        fail_transfer(ctx, sent, "Error during download", engine_cause::write_refused);

    const busy_deadline deadline(ctx);
    dfu_status_report status;
    int stalls = 0;
    for (;;) {
        const int result = dfu_get_status(dif, status);
        // Unlike poll_command, this needs no earlier poll timeout: a stalled request is repeated
        // without a pause, three times at most per block.
        const bool stalled = result == LIBUSB_ERROR_PIPE && stalls < MAX_STALLS;
        if (stalled) {
            ++stalls;
            status.bState = STATE_DFU_DOWNLOAD_BUSY;
            if (ctx.verbose >= 1)
                print_err(ctx, " * Pipe error, retrying get_status\n");
        } else if (result < 0) {
            print_err(ctx, "Error during download get_status: %d (%s)\n", result,
                      usb_error_name(ctx, result));
            // Returned, not ended here: write_chunk sees a count other than its length and ends
            // the call with the chunk's address.
            return result;
        } else if (ctx.verbose >= 2) {
            print_err(ctx, "   Poll timeout %i ms on download (state=%s)\n",
                      static_cast<int>(status.bwPollTimeout),
                      dfu_state_name_or_unknown(status.bState));
        }
        if (ends_block_polling(ctx, status)) {
            if (!stalled)
                wait_before_moving_on(ctx, deadline, status, status.bwPollTimeout);
            break;
        }
        if (deadline.expired()) {
            report_busy_limit(ctx, status.bState);
            return -1;
        }
        // A stall is asked about again at once.
        if (!stalled)
            pause_before_next_poll(ctx, deadline, status.bwPollTimeout);
    }
    // The polling also ends on dfuERROR, so leaving the loop does not show that the block was
    // stored. `sent` may be smaller than `length`; comparing them is left to the caller.
    if (status.bStatus == DFU_STATUS_OK)
        return sent;
    print_out(ctx, " failed!\n");
    print_dfu_status_line(ctx, status, engine_stream::err);
    return -1;
}
