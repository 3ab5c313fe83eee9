// SPDX-License-Identifier: MIT
#include "dfuse/file_images.h"
#include "dfuse/dfuse_context.h"
#include "usb/usb_error.h"

#include "core/fatal.h"
#include "core/little_endian.h"
#include "core/messages.h"
#include "core/status.h"
#include "dfuse/commands.h"
#include "dfuse/element.h"
#include "dfuse/option_string.h"
#include "dfuse/page_erase.h"
#include "dfuse/written_memory.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Writes a DfuSe file to the device in two passes over the same bytes. The first pass only notes
// which memory the elements will occupy; the second checks the file prefix, then takes one image
// after another, selects its alternate setting and writes its elements. Both passes move through
// the file with a bounds-checked reader, so each step depends on the one before having consumed
// exactly its own bytes. Images already written stay on the device when a later one turns out to
// be corrupt.
constexpr size_t FILE_PREFIX_SIZE = 11;
constexpr size_t TARGET_PREFIX_SIZE = 274;
constexpr size_t ELEMENT_HEADER_SIZE = 8;
constexpr size_t TARGET_NAME_SIZE = 255;
constexpr uint8_t SUPPORTED_FORMAT_VERSION = 1;
// Where the fields that say what follows lie.
constexpr size_t FILE_IMAGE_COUNT_OFFSET = 10;
// This size is only printed. How far the reader moves follows from the element sizes alone.
constexpr size_t TARGET_SIZE_OFFSET = 266;
constexpr size_t TARGET_ELEMENT_COUNT_OFFSET = 270;
constexpr size_t ELEMENT_SIZE_OFFSET = 4;

// Hands out the payload front to back; nothing is read before its length was checked against
// what remains.
class payload_reader {
  public:
    // Keeps a reference and a bare pointer and owns neither: the context and the file buffer must
    // outlive the reader. A copy of the reader advances on its own.
    payload_reader(const core_context& ctx, const uint8_t* data, size_t length)
        : ctx_(ctx), data_(data), left_(length) {}

    size_t left() const { return left_; }

    // The next `length` bytes; a file that does not hold them is corrupt.
    const uint8_t* take(size_t length) {
        const uint8_t* const taken = try_take(length);
        // A failed try_take leaves the reader unmoved, so the message can still give the number of
        // bytes that remained.
        if (!taken) {
            print_err(ctx_, "Corrupt DfuSe file: Cannot read %lld bytes from %lld bytes\n",
                      static_cast<long long>(length), static_cast<long long>(left_));
            end_engine_call(STATUS_NO_INPUT, engine_cause::file_unreadable);
        }
        return taken;
    }

    // The next `length` bytes, or null when the file does not hold them.
    const uint8_t* try_take(size_t length) {
        // Comparing lengths before moving the pointer means a huge size from the file cannot
        // overflow the arithmetic. With 100 bytes left, asking for 274 gives null and keeps the
        // 100; asking for 100 succeeds and leaves 0.
        if (length > left_)
            return nullptr;
        const uint8_t* const taken = data_;
        data_ += length;
        left_ -= length;
        return taken;
    }

  private:
    const core_context& ctx_;
    const uint8_t* data_;
    size_t left_;
};

// One element as the file gives it. The data pointer leads into the file's buffer, not to a copy,
// so it is valid only while that buffer is.
struct element_ref {
    uint32_t address;
    uint32_t size;
    const uint8_t* data;
};

// For files refused because of their content; a file that ends too early goes through
// payload_reader::take and gets STATUS_NO_INPUT instead.
[[noreturn]] void fail_data(dfuse_context& ctx, const char* message) {
    print_err(ctx, "%s\n", message);
    end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
}

void read_file_prefix(dfuse_context& ctx, payload_reader& reader, uint8_t& images) {
    // The least accepted is one file prefix, one target prefix and one element header: 11 + 274 +
    // 8 = 293 bytes. After this check the take below cannot fail.
    if (reader.left() < FILE_PREFIX_SIZE + TARGET_PREFIX_SIZE + ELEMENT_HEADER_SIZE)
        fail_data(ctx, "File too small for a DfuSe file");
    const uint8_t* const prefix = reader.take(FILE_PREFIX_SIZE);
    if (std::memcmp(prefix, "DfuSe", 5) != 0)
        fail_data(ctx, "No valid DfuSe signature");
    if (prefix[5] != SUPPORTED_FORMAT_VERSION) {
        print_err(ctx, "DFU format revision %i not supported\n", prefix[5]);
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
    images = prefix[FILE_IMAGE_COUNT_OFFSET];
    print_out(ctx, "File contains %i DFU images\n", images);
}

void print_target_name(dfuse_context& ctx, const uint8_t* prefix) {
    if (prefix[7] == 0) {
        print_out(ctx, "No target name\n");
        return;
    }
    const uint8_t* const name = prefix + 11;
    // A name that fills its whole field has no terminator, so the search stops after 255 bytes and
    // the print is given an explicit length. The field covers offsets 11 to 265, right up to the
    // target size at 266.
    const void* const end = std::memchr(name, '\0', TARGET_NAME_SIZE);
    const size_t length =
        end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - name) : TARGET_NAME_SIZE;
    print_out(ctx, "Target name: %.*s\n", static_cast<int>(length),
              reinterpret_cast<const char*>(name));
}

void refuse_wrapping_element(dfuse_context& ctx, uint32_t address, uint32_t size) {
    // The last byte may be the last address: 16 bytes at 0xfffffff0 end at 0xffffffff and pass, 17
    // bytes are refused.
    if (fits_address_space(address, size))
        return;
    print_err(ctx, "Element at 0x%08x of %u bytes runs past the end of the address space\n",
              address, size);
    end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
}

// Reads all elements of an image before the caller erases or writes for it, so a truncated or
// wrapping element ends the call with that image's memory untouched.
std::vector<element_ref> read_elements(dfuse_context& ctx, payload_reader& reader, int32_t count) {
    std::vector<element_ref> elements;
    for (int32_t e = 1; e <= count; ++e) {
        print_out(ctx, "Parsing element %i, ", e);
        const uint8_t* const header = reader.take(ELEMENT_HEADER_SIZE);
        const uint32_t address = read_le32(header);
        const uint32_t size = read_le32(header + ELEMENT_SIZE_OFFSET);
        print_out(ctx, "address = 0x%08x, size = %i\n", address, static_cast<int>(size));
        const uint8_t* const data = reader.take(size);
        refuse_wrapping_element(ctx, address, size);
        elements.push_back({address, size, data});
    }
    return elements;
}

// The head of the list is a candidate too. The first record with the alternate setting wins; null
// means that the device offers none.
dfu_interface* record_for(dfu_interface& list, uint8_t alt_setting) {
    for (dfu_interface* record = &list; record; record = record->next_interface.get())
        if (record->alt_setting == alt_setting)
            return record;
    return nullptr;
}

// Only the head record was opened: an image for another alternate setting borrows its handle
// for as long as the image is written.
class borrowed_handle {
  public:
    borrowed_handle(dfu_interface& owner, dfu_interface& borrower)
        : owner_(owner), borrower_(borrower) {
        // When the image belongs to the head record itself, there is nothing to lend, and the
        // handle must not be moved onto itself.
        if (&owner_ != &borrower_)
            borrower_.handle = std::move(owner_.handle);
    }
    ~borrowed_handle() {
        if (&owner_ != &borrower_)
            owner_.handle = std::move(borrower_.handle);
    }
    // A copy would hand the handle back a second time, so copying is ruled out.
    borrowed_handle(const borrowed_handle&) = delete;
    borrowed_handle& operator=(const borrowed_handle&) = delete;

  private:
    dfu_interface& owner_;
    dfu_interface& borrower_;
};

// Uses the record's own handle, so the handle must have been lent to the record before this is
// called.
void select_alternate_setting(dfuse_context& ctx, const dfu_interface& record) {
    print_out(ctx, "Setting Alternate Interface #%d ...\n", record.alt_setting);
    const int result = libusb_set_interface_alt_setting(
        record.handle.get(), record.interface_number, record.alt_setting);
    if (result < 0) {
        print_err(ctx, "Cannot set alternate interface: %s\n", usb_error_name(ctx, result));
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
}

// A page that an earlier image of the file was written into keeps its data; an empty element
// has no page.
void erase_first_page(dfuse_context& ctx, const dfu_interface& record, const element_ref& e) {
    if (e.size != 0 && !page_holds_written_memory(ctx, record, e.address))
        send_dfuse_command(ctx, record, e.address, ERASE_PAGE);
}

// Must finish before the first element of the image is written: an erase between two writes could
// wipe an element that shares the page. Reverse order walks the elements from last to first.
void erase_first_pages(dfuse_context& ctx, const dfu_interface& record,
                       const std::vector<element_ref>& elements) {
    if (ctx.dfuse_settings.reverse_erase) {
        for (auto e = elements.rbegin(); e != elements.rend(); ++e)
            erase_first_page(ctx, record, *e);
    } else {
        for (const element_ref& e : elements)
            erase_first_page(ctx, record, e);
    }
}

element_result write_next_image(dfuse_context& ctx, payload_reader& reader, dfu_interface& list,
                                int transfer_size) {
    const uint8_t* const prefix = reader.take(TARGET_PREFIX_SIZE);
    if (std::memcmp(prefix, "Target", 6) != 0)
        fail_data(ctx, "No valid target signature");
    print_target_name(ctx, prefix);
    const uint8_t alt_setting = prefix[6];
    const auto count = static_cast<int32_t>(read_le32(prefix + TARGET_ELEMENT_COUNT_OFFSET));
    print_out(ctx, "Image for alternate setting %i, (%i elements, total size = %i)\n", alt_setting,
              count, static_cast<int>(read_le32(prefix + TARGET_SIZE_OFFSET)));

    dfu_interface* const record = record_for(list, alt_setting);
    if (!record) {
        print_err(ctx, "No alternate setting %d (skipping elements)\n", alt_setting);
        // The elements are read though nobody writes them, because that moves the reader to the
        // next image's prefix. The skipped image counts as written, so the rest of the file goes
        // on.
        read_elements(ctx, reader, count);
        return element_result::written;
    }
    // Lasts until the function returns, on the early return as well, so the head record has its
    // handle again before the next image looks for it.
    const borrowed_handle handle(list, *record);
    select_alternate_setting(ctx, *record);
    const std::vector<element_ref> elements = read_elements(ctx, reader, count);
    // Erasing every start page first would throw away what skip-unchanged could keep; each
    // element's write erases what it needs.
    if (!ctx.dfuse_settings.skip_unchanged)
        erase_first_pages(ctx, *record, elements);
    for (const element_ref& e : elements) {
        const element_result result =
            write_dfuse_element(ctx, *record, e.address, e.size, e.data, transfer_size);
        if (result != element_result::written)
            return result;
    }
    return element_result::written;
}

// Notes every element of the file as planned, read ahead without a word: skip-unchanged may leave
// an element in place only where no other element shares its pages. A file that ends early
// gives what it holds; the writing pass says what is wrong with it.
void plan_file_elements(dfuse_context& ctx, payload_reader reader) {
    const uint8_t* const prefix = reader.try_take(FILE_PREFIX_SIZE);
    if (!prefix)
        return;
    for (uint8_t image = 0; image < prefix[FILE_IMAGE_COUNT_OFFSET]; ++image) {
        const uint8_t* const target = reader.try_take(TARGET_PREFIX_SIZE);
        if (!target)
            return;
        const uint32_t count = read_le32(target + TARGET_ELEMENT_COUNT_OFFSET);
        for (uint32_t e = 0; e < count; ++e) {
            const uint8_t* const header = reader.try_take(ELEMENT_HEADER_SIZE);
            if (!header)
                return;
            const uint32_t size = read_le32(header + ELEMENT_SIZE_OFFSET);
            // Steps over the data without looking at it; an element is noted only when the file
            // holds all of it.
            if (!reader.try_take(size))
                return;
            note_planned_memory(ctx.memory, read_le32(header), size);
        }
    }
}

} // namespace

element_result write_dfuse_file_images(dfuse_context& ctx, dfu_interface& list, int transfer_size,
                                       const firmware_file& file) {
    payload_reader reader(
        ctx, file.data.get() + file.prefix_length,
        static_cast<size_t>(file.total_size - file.prefix_length - file.suffix_length));
    // The reader is passed by value, so planning advances a copy and the writing pass still starts
    // at the file prefix. It has to come first, as the notes must cover later images before the
    // first element is written.
    plan_file_elements(ctx, reader);
    uint8_t images = 0;
    read_file_prefix(ctx, reader, images);
    for (int image = 1; image <= images; ++image) {
        print_out(ctx, "Parsing DFU image %i\n", image);
        const element_result result = write_next_image(ctx, reader, list, transfer_size);
        if (result != element_result::written)
            return result;
    }
    // Bytes after the last announced image are reported but do not make the write fail.
    if (reader.left() > 0)
        print_err(ctx, "%lld bytes leftover\n", static_cast<long long>(reader.left()));
    print_out(ctx, "Done parsing DfuSe file\n");
    return element_result::written;
}
