// SPDX-License-Identifier: MIT
#include "engine/entry.h"
#include "engine/engine_context.h"
#include "usb/usb_error.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfuse/commands.h"
#include "dfuse/option_string.h"
#include "engine/options.h"
#include "engine/run_sequence.h"
#include "product/tolvekstation_flag.h"
#include "usb/attached_devices.h"
#include "usb/dfu_interface.h"
#include "usb/probe.h"
#include "usb/usb_context.h"

#include <cstdio>
#include <mutex>
#include <new>

namespace {

usb_context open_usb_context(engine_context& ctx) {
    libusb_context* context = nullptr;
    const int result = libusb_init(&context);
    // A failure leaves by exception, so the returned object does not wrap a null context.
    if (result != 0) {
        print_err(ctx, "unable to initialize libusb: %s\n", usb_error_name(ctx, result));
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
    if (ctx.verbose >= 3)
        libusb_set_option(context, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_DEBUG);
    return usb_context(context);
}

// Holds the call's libusb context in the engine context while the call runs. Empties dfu_root
// when the call ends, however it ends: records hold handles and device references that must go
// before the libusb context.
class usb_session {
  public:
    // When opening fails the constructor throws, the destructor does not run, and `ctx.usb` is
    // left as it was.
    explicit usb_session(engine_context& ctx) : ctx_(ctx), usb_(open_usb_context(ctx)) {
        ctx_.usb = usb_.get();
    }
    ~usb_session() {
        // The destructor's body runs before `usb_` is destroyed, which gives the order that the
        // device records need.
        disconnect_devices(ctx_);
        ctx_.usb = nullptr;
    }
    // A copy would disconnect the devices and clear `ctx.usb` a second time.
    usb_session(const usb_session&) = delete;
    usb_session& operator=(const usb_session&) = delete;

  private:
    engine_context& ctx_;
    const usb_context usb_;
};

void take_match_ids_from_file(engine_context& ctx, const firmware_file& file) {
    // A negative match ID means none is set, so an ID already chosen wins over the file's.
    // start_call does not clear an ID taken here, so it also applies to later calls on this
    // context.
    if (ctx.match_vendor < 0 && file.idVendor != FILE_ID_ANY) {
        ctx.match_vendor = file.idVendor;
        print_out(ctx, "Match vendor ID from file: %04x\n", ctx.match_vendor);
    }
    if (ctx.match_product < 0 && file.idProduct != FILE_ID_ANY) {
        ctx.match_product = file.idProduct;
        print_out(ctx, "Match product ID from file: %04x\n", ctx.match_product);
    }
}

void print_libusb_version(engine_context& ctx) {
    const libusb_version* version = libusb_get_version();
    print_out(ctx, "libusb version %i.%i.%i%s (%i)\n", version->major, version->minor,
              version->micro, version->rc, version->nano);
}

// Settles the firmware file of a download: loaded from its path, or, for a download of DfuSe
// commands alone, an empty file that fits any device.
void prepare_download(engine_context& ctx, call_settings& settings) {
    if (settings.mode == engine_mode::download) {
        dfu_load_file(ctx, settings.file, suffix_optional, prefix_optional);
        take_match_ids_from_file(ctx, settings.file);
    } else if (settings.mode == engine_mode::none && settings.dfuse_options) {
        // From here on a call with DfuSe options alone counts as a download, though no file was
        // loaded; both IDs are set to the wildcard because there is no suffix to supply them.
        settings.mode = engine_mode::download;
        settings.file.idVendor = FILE_ID_ANY;
        settings.file.idProduct = FILE_ID_ANY;
    }
}

int32_t run_call(engine_context& ctx, int32_t argc, char** argv, call_settings& settings) {
    const int parsed = parse_options(ctx, argc, argv, settings);
    // Any value but OPTIONS_PARSED is already the call's final result and goes back unchanged.
    if (parsed != OPTIONS_PARSED)
        return parsed;
    // The path may come from the command line or have been set by dfumain_on before parsing.
    if (settings.mode == engine_mode::download && !settings.file.path) {
        print_err(ctx, "Error: No file specified for download mode\n");
        return STATUS_USAGE;
    }
    if (settings.mode == engine_mode::version) {
        print_version(ctx);
        return STATUS_OK;
    }
    if (ctx.verbose >= 1)
        print_libusb_version(ctx);
    if (settings.mode == engine_mode::none && !settings.dfuse_options) {
        print_err(ctx, "You need to specify one of -D or -U\n");
        print_usage(ctx);
        return STATUS_USAGE;
    }
    if (ctx.match_config_index == 0)
        ctx.match_config_index = -1;
    // Comes before USB is opened: the file may supply the IDs to match, and a file that cannot be
    // used ends the call before any device is touched.
    prepare_download(ctx, settings);
    if (settings.wait_device)
        print_out(ctx, "Waiting for device, exit with ctrl-C\n");

    // A raw image download writes the TolvekStation's success flag after the image.
    ctx.raw_image = &tolvekstation_raw_image;
    // Declared ahead of the probing so that each way out below, by return or by exception,
    // disconnects the devices.
    const usb_session session(ctx);
    probe_devices(ctx);
    if (settings.mode == engine_mode::list) {
        const int32_t count = list_dfu_interfaces(ctx);
        // Set only after the listing has returned. If it throws, the flag stays false and the
        // exception's status is reported; if it returns 3, dfumain_on records STATUS_OK and still
        // returns 3.
        ctx.outcome.result_is_count = true;
        return count;
    }
    return run_sequence(ctx, settings);
}

// Once for the process: changing a stream's buffering while another call writes to it would be
// undefined, and calls on other contexts may be writing.
void make_standard_output_unbuffered() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Text still waiting in the old buffer is written out before buffering is switched off.
        std::fflush(stdout);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    });
}

// Everything but what a call inherits from the calls before it on the same context.
void start_call(engine_context& ctx) {
    ctx.dfuse_settings = dfuse_option_settings{};
    // A page erased by an earlier call may have been written since, so it must not pass for
    // freshly erased.
    ctx.recent_erased_page = NO_PAGE_ERASED;
    // Ranges from an earlier call would otherwise be taken for data that this call wrote or plans
    // to write.
    ctx.memory = memory_record{};
    ctx.listed.clear();
    ctx.unopened = unopened_tally{};
    ctx.usb_failure = engine_cause::none;
    // Clears `result_is_count` too; left over from a list call, it would make dfumain_on record a
    // later failure as STATUS_OK.
    ctx.outcome = engine_call_outcome{};
}

// The cause that a status returned without one stands for.
engine_cause cause_of_status(int32_t status) {
    switch (status) {
    case STATUS_OK:
        return engine_cause::none;
    case STATUS_USAGE:
        return engine_cause::usage;
    case STATUS_DATA_ERROR:
        return engine_cause::file_refused;
    case STATUS_NO_INPUT:
        return engine_cause::file_unreadable;
    case STATUS_CANT_CREATE:
        return engine_cause::cannot_create;
    case STATUS_PROTOCOL:
        return engine_cause::protocol;
    case STATUS_SOFTWARE:
        return engine_cause::internal;
    default:
        // STATUS_IO_ERROR and STATUS_FAILED both end up here, as does any value not named above.
        return engine_cause::usb_failed;
    }
}

// What the bus did explains a failure better than what the engine concluded from it: a device
// that left, stopped answering or could not be opened, unless the call found no one device.
engine_result with_bus_cause(const engine_context& ctx, engine_result result) {
    if (result.ok() || ctx.usb_failure == engine_cause::none)
        return result;
    const bool device_question =
        result.cause == engine_cause::no_device || result.cause == engine_cause::several_devices;
    // A device that left replaces any cause. Other bus failures replace it only when the call was
    // not about finding one device: with `no_device`, a failed open leaves the cause alone, while
    // `device_left` overrides it. The status is the same either way.
    if (ctx.usb_failure == engine_cause::device_left || !device_question)
        result.cause = ctx.usb_failure;
    return result;
}

int32_t finish_call(engine_context& ctx, int32_t returned, const engine_result& result) {
    // By now run_call has been left, so its usb_session is gone and the devices are disconnected.
    // `returned` passes through untouched, since it may be a list count.
    ctx.outcome.result = with_bus_cause(ctx, result);
    ctx.outcome.unopened_devices = ctx.unopened.count;
    ctx.outcome.last_open_error = ctx.unopened.last_error;
    ctx.outcome.listed_devices = ctx.listed;
    return returned;
}

} // namespace

bool list_attached_devices(uint16_t vendor, uint16_t product, std::vector<listed_device>& devices) {
    libusb_context* context = nullptr;
    // On failure `devices` keeps its former contents.
    if (libusb_init(&context) != 0)
        return false;
    // This context belongs to the function alone; no engine_context is involved, so the outcome of
    // a running or finished call is not changed.
    const usb_context usb(context);
    devices = attached_devices(usb.get(), vendor, product);
    return true;
}

int32_t dfumain(int32_t argc, char** argv) {
    return dfumain_on(default_engine_context(), argc, argv, nullptr);
}

int32_t dfumain_with_file(int32_t argc, char** argv, const char* file) {
    return dfumain_on(default_engine_context(), argc, argv, file);
}

int32_t dfumain_on(engine_context& ctx, int32_t argc, char** argv, const char* file) {
    // Comes first so that the messages and results below belong to this call and not to the one
    // before it.
    start_call(ctx);
    call_settings settings;
    // Set before parsing, so a file given by the caller makes the call a download without any
    // option on the command line.
    if (file) {
        print_out(ctx, "File: %s\n", file);
        settings.file.path = file;
        settings.mode = engine_mode::download;
    }
    make_standard_output_unbuffered();
    try {
        const int32_t returned = run_call(ctx, argc, argv, settings);
        // A count must not be read as a status: three interfaces found would otherwise be recorded
        // as whatever status has the value 3.
        const int32_t status = ctx.outcome.result_is_count ? STATUS_OK : returned;
        return finish_call(ctx, returned,
                           {static_cast<engine_status>(status), cause_of_status(status), {}});
    } catch (const engine_exit& exit) {
        // Stack unwinding has already destroyed the session here, and the exception carries its
        // own cause, so cause_of_status is not needed.
        return finish_call(ctx, exit.result.status, exit.result);
    } catch (const std::bad_alloc&) {
        print_err(ctx, "Out of memory\n");
        return finish_call(ctx, STATUS_SOFTWARE,
                           {STATUS_SOFTWARE, engine_cause::out_of_memory, {}});
    }
}

engine_result load_firmware_file(engine_context& ctx, firmware_file& file) {
    try {
        // start_call is not run, so the context's last outcome and its per-call state are not
        // reset by loading a file this way.
        dfu_load_file(ctx, file, suffix_optional, prefix_optional);
        return {};
    } catch (const engine_exit& exit) {
        return exit.result;
    } catch (const std::bad_alloc&) {
        return engine_failure(STATUS_SOFTWARE, engine_cause::out_of_memory);
    }
}

void register_progress_callback(progress_callback_fn callback) {
    default_engine_context().progressCallback = callback;
}

void register_message_sink(engine_message_sink sink, void* user_data) {
    // The sink and its user data belong together, so both are replaced even when `user_data` is
    // null.
    default_engine_context().message_sink = sink;
    default_engine_context().message_user_data = user_data;
}

engine_clock set_engine_clock(engine_clock clock) {
    // The former clock is returned so that the caller can put it back later.
    const engine_clock previous = default_engine_context().clock;
    default_engine_context().clock = clock;
    return previous;
}

const engine_call_outcome& last_engine_call_outcome() {
    // The reference is to the context's own outcome, which the next call on the default context
    // overwrites; copy what must be kept.
    return default_engine_context().outcome;
}
