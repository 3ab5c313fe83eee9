// SPDX-License-Identifier: MIT
#include "dfuse/leave.h"
#include "dfuse/dfuse_context.h"

#include "core/messages.h"
#include "dfu/progress.h"
#include "dfu/requests.h"
#include "dfuse/commands.h"
#include "dfuse/option_string.h"
#include "usb/quirks.h"

namespace {

// Asks the device to leave DFU mode and judges by its next status whether it did. The option
// string is parsed first because it may supply the address, which is then sent ahead of the leave
// request. The request itself is a download block without data, and only a device that then
// reports the manifest state counts as having left.
void send_leave_request(dfuse_context& ctx, const dfu_interface& dif) {
    if (dif.quirks & QUIRK_BLIND_LEAVE) {
        // Such devices leave at once and never answer a status request about it.
        dfu_download(dif.handle.get(), dif.interface_number, 0, DFUSE_DATA_BLOCK, nullptr);
        return;
    }
    dfu_status_report status;
    dfu_get_status(dif, status);
    // In the error state a DFU device refuses downloads, so an error left by an earlier step is
    // cleared before the empty block goes out.
    if (status.bState == STATE_DFU_ERROR)
        dfu_clear_status(dif.handle.get(), dif.interface_number);
    write_dfuse_block(ctx, dif, nullptr, 0);
}

} // namespace

int dfuse_do_leave(dfuse_context& ctx, const dfu_interface* dif, const char* dfuse_options) {
    if (!dif)
        return 0;
    if (dfuse_options)
        parse_dfuse_option_string(ctx, dfuse_options);
    if (ctx.dfuse_settings.address_present)
        send_dfuse_command(ctx, *dif, ctx.dfuse_settings.address, SET_ADDRESS);
    print_out(ctx, "Submitting leave request...\n");
    send_progress_event(ctx, {progress_phase::leave, ctx.dfuse_settings.address, 0, 0});
    send_leave_request(ctx, *dif);

    dfu_status_report status;
    dfu_get_status(*dif, status);
    if (status.bState == STATE_DFU_MANIFEST)
        return 0;
    print_out(ctx, "Error: DFU state is %s (expected Manifest)\n",
              dfu_state_to_human_readable(status.bState));
    return -1;
}
