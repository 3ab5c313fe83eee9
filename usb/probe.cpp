// SPDX-License-Identifier: MIT
#include "usb/probe.h"
#include "usb/probe_context.h"
#include "usb/usb_context.h"
#include "usb/usb_error.h"

#include "core/messages.h"
#include "usb/functional_descriptor.h"
#include "usb/listed_devices.h"
#include "usb/quirks.h"
#include "usb/string_descriptor.h"
#include "usb/unopened_devices.h"

#include <cstdio>
#include <optional>

namespace {

// Walks the USB bus and turns the DFU alternate settings that pass the context's match filters
// into records at the end of ctx.dfu_root. Control descends from device to configuration to
// interface to alternate setting, and a configuration's functional descriptor is settled before
// its interfaces are looked at. One device_access per device travels down the whole way, so the
// open handle and the kept replies serve all its configurations. Records take their own device
// reference because the device list is released when probing returns; listing then reads the
// records and disconnect_devices empties the list.
constexpr unsigned int DESCRIPTOR_REQUEST_TIMEOUT_MS = 1000;
const char* const UNKNOWN_TEXT = "UNKNOWN";

struct config_descriptor_free {
    void operator()(libusb_config_descriptor* config) const {
        libusb_free_config_descriptor(config);
    }
};
using config_descriptor = std::unique_ptr<libusb_config_descriptor, config_descriptor_free>;

// What probing asks of one device: it is opened at most once per probe, and its language table
// and serial number are requested at most once, however many DFU alternate settings it has. A
// kept reply is judged again at every use, so each alternate setting reports what it reported
// when every one asked the device itself.
class device_access {
  public:
    device_access(probe_context& ctx, libusb_device* device) : ctx_(ctx), device_(device) {}

    libusb_device* device() const { return device_; }

    // 0, or the libusb error of the one attempt to open it.
    int open() {
        // A failed attempt is kept as well: later alternate settings and configurations get the
        // same error back without another libusb_open.
        if (!open_result_) {
            libusb_device_handle* opened = nullptr;
            open_result_ = libusb_open(device_, &opened);
            if (*open_result_ == 0)
                handle_.reset(opened);
        }
        return *open_result_;
    }

    // Only after open() returned 0.
    libusb_device_handle* handle() const { return handle_.get(); }

    // The payload of string `index` in the device's first language, asked for at every call, or a
    // negative value after reporting why there is none.
    int string_payload(uint8_t index, uint8_t* payload) {
        return payload_in_language(index, payload, [&](uint16_t language) {
            return request_string_descriptor(handle(), index, language);
        });
    }

    // As string_payload, for the serial number: asked for once.
    int serial_payload(uint8_t index, uint8_t* payload) {
        // The kept reply is not keyed by index or language. That holds because read_serial passes
        // iSerialNumber of the one device descriptor, and the language comes from the kept table.
        // Asking for a second index through this method would return the first one's reply.
        return payload_in_language(index, payload, [&](uint16_t language) {
            if (!serial_reply_)
                serial_reply_ = request_string_descriptor(handle(), index, language);
            return *serial_reply_;
        });
    }

  private:
    // The language table must be judged first, because its language ID goes into the string
    // request. If it gives none, ask_in is not called and nothing is sent. Since the table is
    // judged at every call, a bad one prints its message at every call too.
    template <typename Ask> int payload_in_language(uint8_t index, uint8_t* payload, Ask ask_in) {
        if (!language_table_)
            language_table_ = request_string_descriptor(handle(), 0, 0);
        const int language = first_language_of(ctx_, *language_table_);
        if (language < 0)
            return language;
        return string_payload_of(ctx_, ask_in(static_cast<uint16_t>(language)), index, payload);
    }

    probe_context& ctx_;
    // Borrowed: the device list in probe_devices holds the reference while this object lives.
    libusb_device* const device_;
    // Empty means not tried yet, which differs from 0, a successful open.
    std::optional<int> open_result_;
    // Stays null until open() succeeds.
    device_handle handle_;
    std::optional<string_reply> language_table_;
    std::optional<string_reply> serial_reply_;
};

// Asks the device itself, for devices that keep the descriptor out of the configuration.
// Returns the number of bytes received, or a negative libusb error.
int fetch_functional_descriptor(device_access& access, uint8_t* raw) {
    // Shares its result with match_altsetting, so a device opened for its descriptor is not opened
    // a second time for its strings.
    const int result = access.open();
    if (result != 0)
        return result;
    // wValue carries the descriptor type in its high byte and index 0 in its low byte. raw must
    // have room for DFU_FUNCTIONAL_DESCRIPTOR_SIZE bytes.
    return libusb_control_transfer(access.handle(), LIBUSB_ENDPOINT_IN,
                                   LIBUSB_REQUEST_GET_DESCRIPTOR, USB_DT_DFU << 8, 0, raw,
                                   DFU_FUNCTIONAL_DESCRIPTOR_SIZE, DESCRIPTOR_REQUEST_TIMEOUT_MS);
}

// A refused open arrives here as a negative count, just like a failed transfer, so one call judges
// both.
void request_functional_descriptor(probe_context& ctx, device_access& access, uint8_t* raw) {
    accept_functional_descriptor_reply(ctx, raw, fetch_functional_descriptor(access, raw));
}

// Without a DFU function the result is empty and probe_device skips the interfaces of this
// configuration. Otherwise raw is filled from the configuration or by asking the device, and both
// ways end in the same decoding.
std::optional<dfu_functional_descriptor>
configuration_functional_descriptor(probe_context& ctx, device_access& access,
                                    const libusb_config_descriptor& config) {
    // Zeroed so that a short or failed request leaves no indeterminate bytes for the decoder.
    uint8_t raw[DFU_FUNCTIONAL_DESCRIPTOR_SIZE] = {};
    switch (search_configuration(ctx, config, raw)) {
    case functional_descriptor_search::no_dfu:
        return std::nullopt;
    case functional_descriptor_search::ask_device:
        request_functional_descriptor(ctx, access, raw);
        break;
    case functional_descriptor_search::found:
        break;
    }
    return decode_functional_descriptor(ctx, raw);
}

bool is_in_dfu_mode(const libusb_device_descriptor& device, const libusb_config_descriptor& config,
                    const libusb_interface_descriptor& alt, uint16_t bcd_dfu) {
    const uint8_t protocol = alt.bInterfaceProtocol;
    // Protocol 2 is DFU mode in the DFU standard. Protocol 0 counts only together with the DfuSe
    // version, so protocol 0 with version 1.1 falls through to the device-specific cases below.
    if (protocol == 2 || (protocol == 0 && bcd_dfu == DFU_VERSION_DFUSE))
        return true;
    if (device.idVendor == 0x0b0e && protocol == 0 && config.bNumInterfaces == 1)
        return true;
    // Protocol 1 normally marks run-time mode; for this one vendor and product pair it is taken as
    // DFU mode.
    return device.idVendor == 0x1fc9 && device.idProduct == 0x000c && protocol == 1;
}

// A negative filter matches every ID. The filter is wider than an ID so that 0 to 0xffff all
// remain usable as wanted values.
bool id_matches(int32_t wanted, uint16_t id) {
    return wanted < 0 || wanted == id;
}

// An unset filter matches everything, while a set one, even an empty string, needs exact equality.
// Unreadable strings come in as UNKNOWN_TEXT and are compared like any other text.
bool text_matches(const std::optional<std::string>& wanted, const std::string& text) {
    return !wanted || *wanted == text;
}

std::string read_interface_name(device_access& access, uint8_t index) {
    uint8_t payload[STRING_DESCRIPTOR_PAYLOAD_MAX];
    // Index 0 means the device has no such string, and requesting it would fetch the language
    // table instead.
    const int count = index == 0 ? -1 : access.string_payload(index, payload);
    // One UTF-16 code unit takes two bytes, so a payload of 0 or 1 byte counts as unreadable. A
    // payload that starts with a NUL gives an empty text, not UNKNOWN_TEXT.
    return count >= 2 ? string_descriptor_to_text(payload, count) : UNKNOWN_TEXT;
}

std::string read_serial(device_access& access, uint8_t index, uint16_t quirks) {
    uint8_t payload[STRING_DESCRIPTOR_PAYLOAD_MAX];
    const int count = index == 0 ? -1 : access.serial_payload(index, payload);
    // Here one byte is already a character, so a payload of 1 byte is enough.
    if (quirks & QUIRK_BYTE_SERIAL)
        return count > 0 ? string_descriptor_bytes_to_text(payload, count) : UNKNOWN_TEXT;
    return count >= 2 ? string_descriptor_to_text(payload, count) : UNKNOWN_TEXT;
}

// tail points at the owning link itself, first dfu_root and then each next_interface, so an empty
// list needs no case of its own and records keep probe order.
void append_record(probe_context& ctx, std::unique_ptr<dfu_interface> record) {
    std::unique_ptr<dfu_interface>* tail = &ctx.dfu_root;
    while (*tail)
        tail = &(*tail)->next_interface;
    *tail = std::move(record);
}

// Holds only references to locals of probe_device, so it must not be kept beyond the
// probe_interfaces call it is built for.
struct probed_configuration {
    device_access& access;
    const libusb_device_descriptor& device_descriptor;
    const libusb_config_descriptor& config;
    const dfu_functional_descriptor& func_descriptor;
};

// done covers both a recorded and a filtered-out setting; open_failed tells probe_interfaces to
// give up the rest of the interface.
enum class alt_outcome { done, open_failed };

// Filters that need only descriptors run before open(), so a device they exclude is neither
// reported nor counted as unopened. The name and serial filters come last because they need
// requests to the open device.
alt_outcome match_altsetting(probe_context& ctx, const probed_configuration& probed,
                             const libusb_interface_descriptor& alt) {
    const libusb_device_descriptor& desc = probed.device_descriptor;
    const uint16_t quirks = get_quirks(desc.idVendor, desc.idProduct, desc.bcdDevice);
    if (!is_dfu_altsetting(alt))
        return alt_outcome::done;
    // The mode picks which set of filters applies below. It is judged by the version the
    // descriptor gave, before a quirk replaces that version in the record.
    const bool dfu_mode =
        is_in_dfu_mode(desc, probed.config, alt, probed.func_descriptor.bcdDFUVersion);
    // Applies in DFU mode only: with index 1 wanted, a run-time setting 0 still passes, but a DFU
    // mode setting 0 does not.
    if (dfu_mode && ctx.match_iface_alt_index >= 0 &&
        ctx.match_iface_alt_index != alt.bAlternateSetting)
        return alt_outcome::done;
    if (!id_matches(dfu_mode ? ctx.match_vendor_dfu : ctx.match_vendor, desc.idVendor) ||
        !id_matches(dfu_mode ? ctx.match_product_dfu : ctx.match_product, desc.idProduct))
        return alt_outcome::done;
    libusb_device* const device = probed.access.device();
    const uint8_t address = libusb_get_device_address(device);
    if (ctx.match_devnum >= 0 && ctx.match_devnum != address)
        return alt_outcome::done;

    const int result = probed.access.open();
    if (result != 0) {
        print_err(ctx, "Cannot open DFU device %04x:%04x found on devnum %i (%s)\n", desc.idVendor,
                  desc.idProduct, address, usb_error_name(ctx, result));
        note_unopened_device(ctx.unopened, libusb_get_bus_number(device), address, result);
        return alt_outcome::open_failed;
    }
    std::string name = read_interface_name(probed.access, alt.iInterface);
    std::string serial = read_serial(probed.access, desc.iSerialNumber, quirks);

    if (dfu_mode && !text_matches(ctx.match_iface_alt_name, name))
        return alt_outcome::done;
    if (!text_matches(dfu_mode ? ctx.match_serial_dfu : ctx.match_serial, serial))
        return alt_outcome::done;

    auto record = std::make_unique<dfu_interface>();
    record->func_descriptor = probed.func_descriptor;
    // Takes a reference of its own, since the device list drops its references when probe_devices
    // returns.
    record->device.reset(libusb_ref_device(device));
    record->quirks = quirks;
    record->vendor_id = desc.idVendor;
    record->product_id = desc.idProduct;
    record->bcd_device = desc.bcdDevice;
    record->configuration = probed.config.bConfigurationValue;
    record->interface_number = alt.bInterfaceNumber;
    record->alt_setting = alt.bAlternateSetting;
    record->devnum = address;
    record->bus_number = libusb_get_bus_number(device);
    record->alt_name = std::move(name);
    record->serial_name = std::move(serial);
    record->mode_flags = (dfu_mode ? IF_FLAG_DFU_MODE : 0) | IF_FLAG_SET_ALT;
    // Changes the record's copy only, so the next alternate setting is still judged by the
    // descriptor as it was decoded.
    if (quirks & QUIRK_ASSUME_DFU_1_1)
        record->func_descriptor.bcdDFUVersion = DFU_VERSION_1_1;
    record->max_packet_size0 = desc.bMaxPacketSize0;
    append_record(ctx, std::move(record));
    return alt_outcome::done;
}

void probe_interfaces(probe_context& ctx, const probed_configuration& probed) {
    for (int i = 0; i < probed.config.bNumInterfaces; ++i) {
        if (ctx.match_iface_index >= 0 && ctx.match_iface_index != i)
            continue;
        const libusb_interface& interface = probed.config.interface[i];
        // A refused open ends this interface only. The next interface gets the kept error from
        // open() and reports it again, but the device is still counted once.
        for (int a = 0; a < interface.num_altsetting; ++a)
            if (match_altsetting(ctx, probed, interface.altsetting[a]) == alt_outcome::open_failed)
                break;
    }
}

void probe_device(probe_context& ctx, libusb_device* device) {
    // A device without a path yields an empty string, so a path filter such as "1-2" excludes it.
    if (ctx.match_path && *ctx.match_path != get_path(device))
        return;
    libusb_device_descriptor desc;
    if (libusb_get_device_descriptor(device, &desc) != 0 || desc.bNumConfigurations == 0)
        return;
    device_access access(ctx, device);
    for (uint8_t index = 0; index < desc.bNumConfigurations; ++index) {
        libusb_config_descriptor* raw_config = nullptr;
        // Ends the probing of this device; records from its earlier configurations stay in the
        // list.
        if (libusb_get_config_descriptor(device, index, &raw_config) != 0)
            return;
        const config_descriptor config(raw_config);
        // Compares the configuration's own value, not its position in the loop.
        if (ctx.match_config_index >= 0 && ctx.match_config_index != config->bConfigurationValue)
            continue;
        const std::optional<dfu_functional_descriptor> func_descriptor =
            configuration_functional_descriptor(ctx, access, *config);
        if (func_descriptor)
            probe_interfaces(ctx, {access, desc, *config, *func_descriptor});
    }
}

const char* mode_name(const dfu_interface& record) {
    return (record.mode_flags & IF_FLAG_DFU_MODE) ? "DFU" : "Runtime";
}

} // namespace

void probe_devices(probe_context& ctx) {
    libusb_device** raw_list = nullptr;
    // On failure the count is negative, so the loop does not run.
    const ssize_t count = libusb_get_device_list(ctx.usb, &raw_list);
    const std::unique_ptr<libusb_device*, device_list_free> list(raw_list);
    for (ssize_t i = 0; i < count; ++i)
        probe_device(ctx, raw_list[i]);
}

std::string get_path(libusb_device* device) {
    uint8_t ports[8];
    // A count of 0 or a negative error gives the empty path, which also keeps ports[0] from being
    // read unset.
    const int count = libusb_get_port_numbers(device, ports, sizeof ports);
    if (count <= 0)
        return {};
    // Bus 3 with ports 1, 4, 2 starts as "3-1", and the loop adds ".4" and ".2" to make "3-1.4.2".
    std::string path =
        std::to_string(libusb_get_bus_number(device)) + "-" + std::to_string(ports[0]);
    for (int i = 1; i < count; ++i)
        path += "." + std::to_string(ports[i]);
    return path;
}

void print_dfu_if(probe_context& ctx, const dfu_interface& record) {
    print_out(ctx,
              "Found %s: [%04x:%04x] ver=%04x, devnum=%u, cfg=%u, intf=%u, "
              "path=\"%s\", alt=%u, name=\"%s\", serial=\"%s\"\n",
              mode_name(record), record.vendor_id, record.product_id, record.bcd_device,
              record.devnum, record.configuration, record.interface_number,
              get_path(record.device.get()).c_str(), record.alt_setting, record.alt_name.c_str(),
              record.serial_name.c_str());
}

int32_t list_dfu_interfaces(probe_context& ctx) {
    int32_t count = 0;
    for (const dfu_interface* record = ctx.dfu_root.get(); record;
         record = record->next_interface.get()) {
        // Quiet drops only the printed line; the device is still noted and the record counted.
        if (!ctx.quiet)
            print_dfu_if(ctx, *record);
        // A serial that could not be read names nothing: -S UNKNOWN would match every such one.
        const bool has_serial = record->serial_name != UNKNOWN_TEXT;
        note_listed_device(ctx.listed, {record->bus_number, record->devnum,
                                        has_serial ? record->serial_name : std::string(),
                                        get_path(record->device.get())});
        ++count;
    }
    return count;
}

void disconnect_devices(probe_context& ctx) {
    // Unlinked one by one so that a long list is not freed recursively.
    while (ctx.dfu_root)
        ctx.dfu_root = std::move(ctx.dfu_root->next_interface);
}
