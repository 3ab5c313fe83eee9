// SPDX-License-Identifier: MIT
#include "engine/entry.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/status.h"
#include "dfuse/commands.h"
#include "dfuse/option_string.h"
#include "dfuse/written_memory.h"
#include "engine/call_outcome.h"
#include "engine/options.h"
#include "engine/run_sequence.h"
#include "usb/dfu_interface.h"
#include "usb/probe.h"
#include "usb/usb_context.h"

#include <cstdio>
#include <new>

namespace {

// Empties dfu_root when the call ends, however it ends; records hold handles and device
// references that must go before the libusb context.
struct interface_list_guard {
    ~interface_list_guard() { disconnect_devices(); }
};

void take_match_ids_from_file(const firmware_file& file) {
    if (match_vendor < 0 && file.idVendor != FILE_ID_ANY) {
        match_vendor = file.idVendor;
        print_out("Match vendor ID from file: %04x\n", match_vendor);
    }
    if (match_product < 0 && file.idProduct != FILE_ID_ANY) {
        match_product = file.idProduct;
        print_out("Match product ID from file: %04x\n", match_product);
    }
}

void print_libusb_version() {
    const libusb_version* version = libusb_get_version();
    print_out("libusb version %i.%i.%i%s (%i)\n", version->major, version->minor, version->micro,
              version->rc, version->nano);
}

usb_context open_usb_context() {
    libusb_context* context = nullptr;
    const int result = libusb_init(&context);
    if (result != 0) {
        print_err("unable to initialize libusb: %s\n", libusb_error_name(result));
        end_engine_call(STATUS_IO_ERROR);
    }
    if (verbose >= 3)
        libusb_set_option(context, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_DEBUG);
    return usb_context(context);
}

// Settles the firmware file of a download: loaded from its path, or, for a download of DfuSe
// commands alone, an empty file that fits any device.
void prepare_download(call_settings& settings) {
    if (settings.mode == engine_mode::download) {
        dfu_load_file(settings.file, suffix_optional, prefix_optional);
        take_match_ids_from_file(settings.file);
    } else if (settings.mode == engine_mode::none && settings.dfuse_options) {
        settings.mode = engine_mode::download;
        settings.file.idVendor = FILE_ID_ANY;
        settings.file.idProduct = FILE_ID_ANY;
    }
}

int32_t run_call(int32_t argc, char** argv, call_settings& settings) {
    const int parsed = parse_options(argc, argv, settings);
    if (parsed != OPTIONS_PARSED)
        return parsed;
    if (settings.mode == engine_mode::download && !settings.file.path) {
        print_err("Error: No file specified for download mode\n");
        return STATUS_USAGE;
    }
    if (settings.mode == engine_mode::version) {
        print_version();
        return STATUS_OK;
    }
    if (verbose >= 1)
        print_libusb_version();
    if (settings.mode == engine_mode::none && !settings.dfuse_options) {
        print_err("You need to specify one of -D or -U\n");
        print_usage();
        return STATUS_USAGE;
    }
    if (match_config_index == 0)
        match_config_index = -1;
    prepare_download(settings);
    if (settings.wait_device)
        print_out("Waiting for device, exit with ctrl-C\n");

    const usb_context context = open_usb_context();
    const interface_list_guard list_guard;
    probe_devices(context.get());
    if (settings.mode == engine_mode::list) {
        const int32_t count = list_dfu_interfaces();
        note_list_count_returned();
        return count;
    }
    return run_sequence(context.get(), settings);
}

} // namespace

int32_t dfumain(int32_t argc, char** argv) {
    return dfumain_with_file(argc, argv, nullptr);
}

int32_t dfumain_with_file(int32_t argc, char** argv, const char* file) {
    reset_engine_call_outcome();
    reset_dfuse_settings();
    reset_recent_erased_page();
    forget_written_memory();
    call_settings settings;
    if (file) {
        print_out("File: %s\n", file);
        settings.file.path = file;
        settings.mode = engine_mode::download;
    }
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try {
        return run_call(argc, argv, settings);
    } catch (const engine_exit& exit) {
        return exit.status;
    } catch (const std::bad_alloc&) {
        print_err("Out of memory\n");
        return STATUS_SOFTWARE;
    }
}
