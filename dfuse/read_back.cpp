// SPDX-License-Identifier: MIT
#include "dfuse/read_back.h"
#include "dfuse/dfuse_context.h"
#include "usb/usb_error.h"

#include "core/messages.h"
#include "dfu/firmware_file.h"
#include "dfu/requests.h"
#include "dfuse/commands.h"

#include <algorithm>

namespace {

constexpr uint32_t LAST_BLOCK_NUMBER = 0xffff;

// A refused upload leaves the device in dfuERROR; clearing it lets the call end normally.
void recover_from_failed_upload(const dfu_interface& dif) {
    dfu_clear_status(dif.handle.get(), dif.interface_number);
}

int fail_upload(dfuse_context& ctx, const dfu_interface& dif, uint32_t address, int result) {
    print_err(ctx, "Cannot read back memory at 0x%08x: %s\n", address, usb_error_name(ctx, result));
    recover_from_failed_upload(dif);
    return result;
}

// A short block ends an upload: the device is back in dfuIDLE.
int fail_short_block(dfuse_context& ctx, uint32_t address, int count, uint32_t asked) {
    print_err(ctx, "Cannot read back memory at 0x%08x: the device sent %d of %u bytes\n", address,
              count, asked);
    return READ_BACK_SHORT;
}

// The device finds block n at the address pointer plus (n - 2) times its own transfer size:
// blocks of another size are each read after the address pointer is set to them.
bool blocks_follow_device_steps(const dfu_interface& dif, uint32_t block_size) {
    return dif.func_descriptor.wTransferSize == block_size;
}

} // namespace

bool can_read_back(const dfu_interface& dif) {
    return (dif.func_descriptor.bmAttributes & USB_DFU_CAN_UPLOAD) != 0;
}

int read_dfuse_memory(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                      uint32_t length, int transfer_size, const read_back_consumer& consume) {
    const auto block_size = static_cast<uint32_t>(transfer_size);
    const uint32_t last_block = blocks_follow_device_steps(dif, block_size)
                                    ? LAST_BLOCK_NUMBER
                                    : static_cast<uint32_t>(DFUSE_DATA_BLOCK);
    const auto buffer = dfu_malloc(ctx, block_size);
    uint32_t done = 0;
    while (done < length) {
        send_dfuse_command(ctx, dif, address + done, SET_ADDRESS);
        dfu_abort_to_idle(ctx, dif);
        for (uint32_t block = DFUSE_DATA_BLOCK; block <= last_block && done < length; ++block) {
            const uint32_t asked = std::min(block_size, length - done);
            const int count =
                dfu_upload(dif.handle.get(), dif.interface_number, static_cast<uint16_t>(asked),
                           static_cast<uint16_t>(block), buffer.get());
            if (count < 0)
                return fail_upload(ctx, dif, address + done, count);
            if (static_cast<uint32_t>(count) < asked)
                return fail_short_block(ctx, address + done, count, asked);
            consume(address + done, buffer.get(), asked);
            done += asked;
        }
        dfu_abort_to_idle(ctx, dif);
    }
    return 0;
}
