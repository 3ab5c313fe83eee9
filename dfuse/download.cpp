#include "dfuse/download.h"

#include "core/clock.h"
#include "core/fatal.h"
#include "core/little_endian.h"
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
#include "dfuse/page_erase.h"
#include "dfuse/read_back.h"

namespace {

constexpr uint32_t FLAG_REPORT_DELAY_MS = 2000;
constexpr int FLAG_TRANSFER_SIZE = 4;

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

struct payload {
    const uint8_t* data;
    int64_t length;
};

payload payload_of(const firmware_file& file) {
    return {file.data.get() + file.prefix_length,
            file.total_size - file.prefix_length - file.suffix_length};
}

bool is_raw_image_download(const firmware_file& file) {
    return file.path && dfuse_settings.address_present && file.bcdDFU != DFU_VERSION_DFUSE;
}

// The page that the success flag's own write erases (or, after a mass erase, programs).
struct address_range {
    uint64_t begin;
    uint64_t end;
};

address_range flag_page(const dfu_interface& dif) {
    const memory_segment* segment = find_segment(dif.memory_layout.get(), FLAG_PAGE_ADDRESS);
    if (!segment || segment->page_size <= 0)
        return {FLAG_PAGE_ADDRESS, FLAG_PAGE_ADDRESS + uint64_t{ELEMENT_PAGE_SIZE}};
    const auto page_size = static_cast<uint32_t>(segment->page_size);
    const uint64_t begin = FLAG_PAGE_ADDRESS - FLAG_PAGE_ADDRESS % page_size;
    return {begin, begin + page_size};
}

// An image that the success flag would then mark as good must lie wholly outside the flag page:
// there its bytes would be erased again or overwritten by the flag. An empty image would leave
// a success flag over erased flash. Both are refused before anything is erased, and so is an
// image that ends outside writeable memory (the flag page goes first even in the standard order).
void refuse_image_that_cannot_run(const dfu_interface& dif, const payload& image) {
    if (image.length == 0) {
        print_err("Refusing to write an empty image: the success flag would mark "
                  "erased flash as valid firmware\n");
        end_engine_call(STATUS_DATA_ERROR);
    }
    if (!fits_address_space(dfuse_settings.address, static_cast<uint64_t>(image.length))) {
        print_err("Refusing to write an image of %lld bytes at 0x%08x: it runs past the "
                  "end of the address space\n",
                  static_cast<long long>(image.length), dfuse_settings.address);
        end_engine_call(STATUS_DATA_ERROR);
    }
    check_element_end_writeable(dif, dfuse_settings.address, static_cast<uint32_t>(image.length));
    const uint64_t begin = dfuse_settings.address;
    const uint64_t end = begin + static_cast<uint64_t>(image.length);
    const address_range flag = flag_page(dif);
    if (begin < flag.end && end > flag.begin) {
        print_err("Refusing to write an image of %lld bytes at 0x%08x: it reaches into the "
                  "success flag page at 0x%08x, which is erased and written after the image\n",
                  static_cast<long long>(image.length), dfuse_settings.address,
                  static_cast<uint32_t>(flag.begin));
        end_engine_call(STATUS_DATA_ERROR);
    }
}

void report_directly(const char* text, uint64_t done, uint64_t total) {
    if (progressCallback)
        progressCallback(text, done, total);
}

// The flag-phase reports follow a pause, so a user sees each of them; without a callback there
// is nobody to see them.
void report_flag_phase(const char* text, uint64_t done, uint64_t total) {
    if (!progressCallback)
        return;
    dfu_sleep_ms(FLAG_REPORT_DELAY_MS);
    progressCallback(text, done, total);
}

// In reverse order the image's write erases the flag page first. The standard order does the
// same here, so that an image that fails half-way never lies under the old success flag.
void erase_flag_page_first(const dfu_interface& dif) {
    if (!dfuse_settings.reverse_erase)
        erase_device_page(dif, FLAG_PAGE_ADDRESS);
}

// With will-reset the device may reset before it confirms the flag's block: the reports claim
// no more than that the flag was sent.
void report_flag_written() {
    if (dfuse_settings.will_reset) {
        print_out("Flag sent after firmware update; the device resets without confirming it.\n");
        report_flag_phase("Success flag sent, not confirmed", 100, 100);
        return;
    }
    print_out("Flag written successfully after firmware update.\n");
    report_flag_phase("Success flag written!", 100, 100);
}

int32_t write_image_and_flag(const dfu_interface& dif, int transfer_size, const payload& image) {
    const auto length = static_cast<uint32_t>(image.length);
    print_out("Downloading element to address = 0x%08x, size = %i\n", dfuse_settings.address,
              static_cast<int>(length));
    erase_flag_page_first(dif);
    const int result =
        write_dfuse_element(dif, dfuse_settings.address, length, image.data, transfer_size);
    if (result != 0) {
        report_directly("FAIL Writing firmware, aborting, success flag has not been written! ", 50,
                        100);
        print_err("Error: Failed to write firmware, aborting, success flag has not been "
                  "written!. Error code: %d\n",
                  result);
        return result;
    }
    print_out("File downloaded successfully\n");
    report_flag_phase("Writing success flag: ", 1, 100);

    uint8_t flag[4];
    write_le32(flag, SUCCESS_FLAG_VALUE);
    const int flag_result =
        write_checked_element(dif, FLAG_PAGE_ADDRESS, sizeof flag, flag, FLAG_TRANSFER_SIZE,
                              {false, dfuse_settings.verify});
    if (flag_result != 0) {
        report_flag_phase("FAIL Writing success flag: ", 50, 100);
        print_err("Error: Failed to write flag to memory. Error code: %d\n", flag_result);
        return FLAG_NOT_WRITTEN;
    }
    report_flag_written();
    return 0;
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
        return write_image_and_flag(list, transfer_size, payload_of(file));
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
