// SPDX-License-Identifier: MIT
#include "dfuse/download.h"
#include "dfuse/dfuse_context.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfu/progress.h"
#include "dfu/requests.h"
#include "dfuse/commands.h"
#include "dfuse/device_layout.h"
#include "dfuse/element.h"
#include "dfuse/file_images.h"
#include "dfuse/leave.h"
#include "dfuse/option_string.h"
#include "dfuse/raw_image.h"
#include "dfuse/read_back.h"

namespace {

// Every record's layout lives while the download runs and goes however the download ends.
class record_layouts {
  public:
    // Loads a layout for the head and each record linked behind it, since the page checks read it
    // from the record. One record without a readable layout ends the whole call, before any page
    // is erased or written.
    record_layouts(dfuse_context& ctx, dfu_interface& list) : list_(list) {
        for (dfu_interface* record = &list_; record; record = record->next_interface.get()) {
            record->memory_layout = load_device_layout(ctx, *record);
            if (!record->memory_layout) {
                print_err(ctx, "Failed to parse memory layout for alternate interface %i\n",
                          record->alt_setting);
                end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
            }
        }
    }
    ~record_layouts() {
        for (dfu_interface* record = &list_; record; record = record->next_interface.get())
            free_segment_list(record->memory_layout);
    }
    // A copy's destructor would free the layouts while the first object still needs them.
    record_layouts(const record_layouts&) = delete;
    record_layouts& operator=(const record_layouts&) = delete;

  private:
    dfu_interface& list_;
};

// Points into the file's own buffer without copying, so the image is usable as long as that buffer
// is. A file of 1040 bytes with no prefix and a 16-byte suffix gives 1024 bytes.
raw_image payload_of(const firmware_file& file) {
    return {file.data.get() + file.prefix_length,
            file.total_size - file.prefix_length - file.suffix_length};
}

// Has to match the path through write_file that reaches write_raw_image, because the policy's
// check ahead of the mass erase relies on it.
bool is_raw_image_download(dfuse_context& ctx, const firmware_file& file) {
    return file.path && ctx.dfuse_settings.address_present && file.bcdDFU != DFU_VERSION_DFUSE;
}

void require_force_for_unprotect(dfuse_context& ctx) {
    if (!ctx.dfuse_settings.force) {
        print_err(ctx, "The read unprotect command will erase the flash memoryand can only "
                       "be used with force\n\n");
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
}

// Both modifiers read the memory back: a device that cannot upload could only have them ignored,
// and after a mass erase there is nothing left that could be skipped.
void refuse_checks_that_cannot_work(dfuse_context& ctx, const dfu_interface& dif) {
    if (ctx.dfuse_settings.skip_unchanged && ctx.dfuse_settings.mass_erase) {
        print_err(ctx,
                  "The skip-unchanged modifier cannot be used with mass-erase: nothing would be "
                  "left unchanged\n");
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
    if ((ctx.dfuse_settings.verify || ctx.dfuse_settings.skip_unchanged) && !can_read_back(dif)) {
        print_err(ctx, "The device cannot upload, so memory cannot be read back for %s\n",
                  ctx.dfuse_settings.verify ? "verify" : "skip-unchanged");
        end_engine_call(STATUS_USAGE, engine_cause::upload_refused);
    }
}

void mass_erase(dfuse_context& ctx, const dfu_interface& dif) {
    if (!ctx.dfuse_settings.force) {
        print_err(ctx, "The mass erase command can only be used with force\n");
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
    print_out(ctx, "Performing mass erase, this can take a moment\n");
    // The event carries no amounts: how far a mass erase has come is not known until it ends.
    send_progress_event(ctx, {progress_phase::mass_erase, 0, 0, 0});
    send_dfuse_command(ctx, dif, 0, MASS_ERASE);
}

// A policy, when the caller has set one, takes over the whole write; otherwise the image is
// written as one element at the option string's address.
engine_result write_raw_image(dfuse_context& ctx, const dfu_interface& dif, int transfer_size,
                              const raw_image& image) {
    if (ctx.raw_image)
        return ctx.raw_image->write_image(ctx, dif, transfer_size, image);
    print_out(ctx, "Downloading element to address = 0x%08x, size = %i\n",
              ctx.dfuse_settings.address, static_cast<int>(image.length));
    return result_of_element(write_dfuse_element(ctx, dif, ctx.dfuse_settings.address,
                                                 static_cast<uint32_t>(image.length), image.data,
                                                 transfer_size));
}

// Chooses by file and address: no file means commands alone; an address asks for a raw image and
// refuses a DfuSe file; no address asks for a DfuSe file and refuses others.
engine_result write_file(dfuse_context& ctx, dfu_interface& list, int transfer_size,
                         const firmware_file& file) {
    if (!file.path) {
        print_out(ctx, "DfuSe command mode\n");
        return {};
    }
    if (ctx.dfuse_settings.address_present) {
        if (file.bcdDFU == DFU_VERSION_DFUSE) {
            print_err(ctx, "This is a DfuSe file, not meant for raw download\n");
            end_engine_call(STATUS_USAGE, engine_cause::usage);
        }
        return write_raw_image(ctx, list, transfer_size, payload_of(file));
    }
    if (file.bcdDFU != DFU_VERSION_DFUSE) {
        print_err(ctx, "Only DfuSe file version 1.1a is supported\n");
        print_err(ctx, "(for raw binary download, use the --dfuse-address option)\n");
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
    return result_of_element(write_dfuse_file_images(ctx, list, transfer_size, file));
}

// With will-reset the abort is left out, since the device may no longer be there to answer. The
// leave comes after the abort because the abort ends in dfuIDLE, a state from which a new download
// request can start.
void finish(dfuse_context& ctx, const dfu_interface& dif, const char* dfuse_options) {
    if (!ctx.dfuse_settings.will_reset)
        dfu_abort_to_idle(ctx, dif);
    if (ctx.dfuse_settings.leave)
        dfuse_do_leave(ctx, &dif, dfuse_options);
}

} // namespace

engine_result dfuse_do_dnload(dfuse_context& ctx, dfu_interface& list, int transfer_size,
                              const firmware_file& file, const char* dfuse_options) {
    if (dfuse_options)
        parse_dfuse_option_string(ctx, dfuse_options);
    engine_result result;
    {
        // The inner block ends the layouts' life before finish runs, so nothing called from there
        // may rely on them.
        const record_layouts layouts(ctx, list);
        // Returns without finish: the device is about to disconnect and reset, so an abort or
        // leave would find nothing to talk to.
        if (ctx.dfuse_settings.unprotect) {
            require_force_for_unprotect(ctx);
            const int sent = send_dfuse_command(ctx, list, 0, READ_UNPROTECT);
            print_out(ctx, "Device disconnects, erases flash and resets now\n");
            return sent < 0 ? engine_failure(STATUS_IO_ERROR, engine_cause::usb_failed)
                            : engine_result{};
        }
        // The refusals come before the mass erase, so that a call refused here leaves the memory
        // as it was.
        refuse_checks_that_cannot_work(ctx, list);
        if (is_raw_image_download(ctx, file) && ctx.raw_image)
            ctx.raw_image->refuse_image_that_cannot_run(ctx, list, payload_of(file));
        if (ctx.dfuse_settings.mass_erase)
            mass_erase(ctx, list);
        result = write_file(ctx, list, transfer_size, file);
    }
    // Reached for a failed write result too, so the device is still brought back to dfuIDLE unless
    // will-reset is set.
    finish(ctx, list, dfuse_options);
    return result;
}
