// SPDX-License-Identifier: MIT
// A DfuSe file's images and elements, written element by element as the download writes them. The
// device requests are stand-ins that check what reaches them: every data block lies inside the
// file's bytes and fits the transfer size, and no block's address range wraps past the end of the
// address space.
#include "core/fatal.h"
#include "dfuse/commands.h"
#include "dfuse/dfuse_context.h"
#include "dfuse/element.h"
#include "dfuse/file_images.h"
#include "dfuse/memory_layout.h"
#include "dfuse/option_string.h"
#include "fuzz/fuzz_input.h"

#include <libusb.h>

#include <memory>

namespace {

// The payload of the file being parsed, and the records the images may name.
const uint8_t* payload_begin = nullptr;
const uint8_t* payload_end = nullptr;
const dfu_interface* records = nullptr;
uint32_t address_pointer = 0;

constexpr int TRANSFER_SIZE = 2048;
// The device's flash, as the TolvekStation reports it.
constexpr char FLASH_LAYOUT[] = "@Internal Flash  /0x08000000/256*02Kg";

bool is_record(const dfu_interface& dif) {
    for (const dfu_interface* record = records; record; record = record->next_interface.get())
        if (record == &dif)
            return true;
    return false;
}

// Alternate settings 0, 1 and 2 as the first byte's low bits pick them (none picked: 0 alone);
// the first one heads the list, as the probe's first match does.
std::unique_ptr<dfu_interface> fuzzed_records(dfuse_context& ctx, uint8_t choice) {
    const uint8_t present = (choice & 7) != 0 ? choice & 7 : 1;
    std::unique_ptr<dfu_interface> head;
    std::unique_ptr<dfu_interface>* tail = &head;
    for (uint8_t alt = 0; alt < 3; ++alt) {
        if (!(present & (1u << alt)))
            continue;
        *tail = std::make_unique<dfu_interface>();
        (*tail)->alt_setting = alt;
        (*tail)->memory_layout = parse_memory_layout(ctx, FLASH_LAYOUT);
        tail = &(*tail)->next_interface;
    }
    return head;
}

} // namespace

// The stand-ins for the device requests of the download.
int send_dfuse_command(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                       int command) {
    FUZZ_CHECK(is_record(dif));
    if (command == SET_ADDRESS)
        address_pointer = address;
    else if (command == ERASE_PAGE)
        ctx.recent_erased_page = address & ~(ELEMENT_PAGE_SIZE - 1);
    return 0;
}

int write_dfuse_block(dfuse_context&, const dfu_interface& dif, const uint8_t* data, int length) {
    FUZZ_CHECK(is_record(dif));
    FUZZ_CHECK(length > 0 && length <= TRANSFER_SIZE);
    FUZZ_CHECK(data >= payload_begin && data <= payload_end);
    FUZZ_CHECK(static_cast<size_t>(length) <= static_cast<size_t>(payload_end - data));
    FUZZ_CHECK(fits_address_space(address_pointer, static_cast<uint64_t>(length)));
    return length;
}

extern "C" int libusb_set_interface_alt_setting(libusb_device_handle*, int, int) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input(data, size);
    const uint8_t choice = input.byte();
    dfuse_context ctx;
    const std::unique_ptr<dfu_interface> list = fuzzed_records(ctx, choice);
    ctx.dfuse_settings.reverse_erase = (choice & 0x08) != 0;
    ctx.dfuse_settings.force = (choice & 0x10) != 0;
    ctx.verbose = (choice & 0x20) != 0 ? 1 : 0;

    const exact_bytes content = input.rest();
    firmware_file file;
    file.data = std::make_unique<uint8_t[]>(content.size());
    std::copy(content.data(), content.data() + content.size(), file.data.get());
    file.total_size = static_cast<int64_t>(content.size());
    payload_begin = file.data.get();
    payload_end = payload_begin + content.size();
    records = list.get();
    try {
        const element_result result = write_dfuse_file_images(ctx, *list, TRANSFER_SIZE, file);
        FUZZ_CHECK(result == element_result::written ||
                   result == element_result::first_erase_refused);
    } catch (const engine_exit& exit) {
        FUZZ_CHECK(exit.result.status != 0);
    }
    return 0;
}
