// SPDX-License-Identifier: MIT
#include "dfuse/download.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfu/requests.h"
#include "dfuse/commands.h"
#include "dfuse/device_layout.h"
#include "dfuse/file_images.h"
#include "dfuse/leave.h"
#include "dfuse/option_string.h"
#include "dfuse/read_back.h"
#include "dfuse/success_flag.h"

namespace {

// Every record's layout lives while the download runs and goes however the download ends.
class record_layouts {
  public:
    explicit record_layouts(dfu_interface& list) : list_(list) {
        for (dfu_interface* record = &list_; record; record = record->next_interface.get()) {
            record->memory_layout = load_device_layout(*record);
            if (!record->memory_layout) {
                print_err("Failed to parse memory layout for alternate interface %i\n",
                          record->alt_setting);
                end_engine_call(STATUS_IO_ERROR);
            }
        }
    }
    ~record_layouts() {
        for (dfu_interface* record = &list_; record; record = record->next_interface.get())
            free_segment_list(record->memory_layout);
    }
    record_layouts(const record_layouts&) = delete;
    record_layouts& operator=(const record_layouts&) = delete;

  private:
    dfu_interface& list_;
};

raw_image payload_of(const firmware_file& file) {
    return {file.data.get() + file.prefix_length,
            file.total_size - file.prefix_length - file.suffix_length};
}

bool is_raw_image_download(const firmware_file& file) {
    return file.path && dfuse_settings.address_present && file.bcdDFU != DFU_VERSION_DFUSE;
}

void require_force_for_unprotect() {
    if (!dfuse_settings.force) {
        print_err("The read unprotect command will erase the flash memoryand can only "
                  "be used with force\n\n");
        end_engine_call(STATUS_USAGE);
    }
}

// Both modifiers read the memory back: a device that cannot upload could only have them ignored,
// and after a mass erase there is nothing left that could be skipped.
void refuse_checks_that_cannot_work(const dfu_interface& dif) {
    if (dfuse_settings.skip_unchanged && dfuse_settings.mass_erase) {
        print_err("The skip-unchanged modifier cannot be used with mass-erase: nothing would be "
                  "left unchanged\n");
        end_engine_call(STATUS_USAGE);
    }
    if ((dfuse_settings.verify || dfuse_settings.skip_unchanged) && !can_read_back(dif)) {
        print_err("The device cannot upload, so memory cannot be read back for %s\n",
                  dfuse_settings.verify ? "verify" : "skip-unchanged");
        end_engine_call(STATUS_USAGE);
    }
}

void mass_erase(const dfu_interface& dif) {
    if (!dfuse_settings.force) {
        print_err("The mass erase command can only be used with force\n");
        end_engine_call(STATUS_USAGE);
    }
    print_out("Performing mass erase, this can take a moment\n");
    send_dfuse_command(dif, 0, MASS_ERASE);
}

int32_t write_file(dfu_interface& list, int transfer_size, const firmware_file& file) {
    if (!file.path) {
        print_out("DfuSe command mode\n");
        return 0;
    }
    if (dfuse_settings.address_present) {
        if (file.bcdDFU == DFU_VERSION_DFUSE) {
            print_err("This is a DfuSe file, not meant for raw download\n");
            end_engine_call(STATUS_USAGE);
        }
        return write_image_and_success_flag(list, transfer_size, payload_of(file));
    }
    if (file.bcdDFU != DFU_VERSION_DFUSE) {
        print_err("Only DfuSe file version 1.1a is supported\n");
        print_err("(for raw binary download, use the --dfuse-address option)\n");
        end_engine_call(STATUS_USAGE);
    }
    return write_dfuse_file_images(list, transfer_size, file);
}

void finish(const dfu_interface& dif, const char* dfuse_options) {
    if (!dfuse_settings.will_reset)
        dfu_abort_to_idle(dif);
    if (dfuse_settings.leave)
        dfuse_do_leave(&dif, dfuse_options);
}

} // namespace

int32_t dfuse_do_dnload(dfu_interface& list, int transfer_size, const firmware_file& file,
                        const char* dfuse_options) {
    if (dfuse_options)
        parse_dfuse_option_string(dfuse_options);
    int32_t result;
    {
        const record_layouts layouts(list);
        if (dfuse_settings.unprotect) {
            require_force_for_unprotect();
            result = send_dfuse_command(list, 0, READ_UNPROTECT);
            print_out("Device disconnects, erases flash and resets now\n");
            return result;
        }
        refuse_checks_that_cannot_work(list);
        if (is_raw_image_download(file))
            refuse_image_that_cannot_run(list, payload_of(file));
        if (dfuse_settings.mass_erase)
            mass_erase(list);
        result = write_file(list, transfer_size, file);
    }
    finish(list, dfuse_options);
    return result;
}
