// SPDX-License-Identifier: MIT
#include "dfu/firmware_file.h"
#include "core/context.h"

#include "core/crc32.h"
#include "core/fatal.h"
#include "core/file_descriptor.h"
#include "core/little_endian.h"
#include "core/messages.h"
#include "core/status.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

// The most that Linux moves in one read or write call.
constexpr size_t MAX_TRANSFER_PER_CALL = 0x7FFFF000;
// A full chunk makes read_standard_input grow its buffer by this much again, so an input of
// exactly 65536 bytes costs one further read that finds the end.
constexpr size_t STDIN_CHUNK_SIZE = 65536;

// This is both the size of the suffix written here and the smallest one accepted on load. A loaded
// suffix may declare a larger length, but its known fields still sit in the last 16 bytes of the
// file.
constexpr int32_t SUFFIX_SIZE = 16;
constexpr int32_t SUFFIX_CRC_SIZE = 4;
// The two prefix sizes must stay different, because show_suffix_and_prefix tells the kinds apart
// by prefix_length alone.
constexpr int32_t TI_STELLARIS_PREFIX_SIZE = 8;
constexpr int32_t NXP_LPC_PREFIX_SIZE = 16;
// These bytes are expected at offsets 8 to 10 of the final 16 bytes, and write_new_suffix puts
// them at the same place.
constexpr std::array<uint8_t, 3> suffix_signature{0x55, 0x46, 0x44};

// Being noreturn, this can end a catch block in a function that returns a value, as in dfu_malloc.
[[noreturn]] void fail_allocation(core_context& ctx, uint64_t size) {
    print_err(ctx, "Cannot allocate memory of size %d bytes\n", static_cast<int32_t>(size));
    end_engine_call(STATUS_SOFTWARE, engine_cause::internal);
}

[[noreturn]] void fail_firmware_buffer_growth(core_context& ctx) {
    // A thrown allocation exception does not promise any errno value, so one is set before the
    // system error is printed.
    errno = ENOMEM;
    print_system_error_prefix(ctx);
    print_err(ctx, "Could not allocate firmware buffer\n");
    end_engine_call(STATUS_SOFTWARE, engine_cause::internal);
}

// Reads until length bytes are in, the input ends or a read fails; a read interrupted by a signal
// is retried at the same position.
size_t read_fully(int fd, uint8_t* buffer, size_t length) {
    size_t done = 0;
    while (done < length) {
        // The cap keeps one request within what the kernel moves at once; the loop picks up the
        // rest from buffer + done.
        const ssize_t got = read(fd, buffer + done, std::min(length - done, MAX_TRANSFER_PER_CALL));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of input and a negative value a failure. Both leave the loop with the
        // bytes read so far, so callers detect trouble only by comparing the result with the
        // length they asked for.
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Growth can fail in two ways: no storage is available (bad_alloc), or the size is beyond what a
// vector can hold (length_error). Both end the engine call with the same message.
void resize_firmware_buffer(core_context& ctx, std::vector<uint8_t>& buffer, size_t size) {
    try {
        buffer.resize(size);
    } catch (const std::bad_alloc&) {
        fail_firmware_buffer_growth(ctx);
    } catch (const std::length_error&) {
        fail_firmware_buffer_growth(ctx);
    }
}

// firmware_file owns a plain array, and a vector cannot give up its storage, so the bytes are
// copied. Both copies exist until the caller's vector goes away, which doubles the peak memory for
// a stream.
std::unique_ptr<uint8_t[]> copy_to_firmware_buffer(core_context& ctx,
                                                   const std::vector<uint8_t>& bytes) {
    try {
        auto copy = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), copy.get());
        return copy;
    } catch (const std::bad_alloc&) {
        fail_firmware_buffer_growth(ctx);
    }
}

// Standard input has no size to ask for, so it is read in chunks until one comes short. The
// vector grows its storage geometrically, which keeps long streams from being copied per chunk.
void read_standard_input(core_context& ctx, firmware_file& file) {
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(STDIN_CHUNK_SIZE);
    } catch (const std::bad_alloc&) {
        fail_allocation(ctx, STDIN_CHUNK_SIZE);
    }
    size_t total = read_fully(STDIN_FILENO, buffer.data(), STDIN_CHUNK_SIZE);
    // A completely filled buffer means more may follow. With 100000 bytes of input, the first read
    // fills 65536, the buffer grows to 131072, the second read adds 34464, and the total of 100000
    // falls short of the buffer size and ends the loop.
    while (total == buffer.size()) {
        resize_firmware_buffer(ctx, buffer, total + STDIN_CHUNK_SIZE);
        total += read_fully(STDIN_FILENO, buffer.data() + total, STDIN_CHUNK_SIZE);
    }
    // This cuts off the unused tail of the last chunk, so that the copy holds exactly the bytes
    // read.
    buffer.resize(total);
    file.data = copy_to_firmware_buffer(ctx, buffer);
    file.total_size = static_cast<int64_t>(total);
    if (ctx.verbose)
        print_out(ctx, "Read %lli bytes from stdin\n", static_cast<long long>(file.total_size));
}

// Finds the size by seeking to the end, allocates that much and reads it in one go. The path must
// therefore name something seekable; a pipe fails at the first lseek.
void read_named_file(core_context& ctx, firmware_file& file) {
    const file_descriptor fd(open(file.path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        print_system_error_prefix(ctx);
        print_err(ctx, "Could not open file %s for reading\n", file.path);
        end_engine_call(STATUS_NO_INPUT, engine_cause::file_unreadable);
    }
    const off_t end = lseek(fd.get(), 0, SEEK_END);
    if (end < 0) {
        print_system_error_prefix(ctx);
        print_err(ctx, "File size is too big\n");
        end_engine_call(STATUS_SOFTWARE, engine_cause::internal);
    }
    // The size query left the offset at the end, where every read would return nothing.
    if (lseek(fd.get(), 0, SEEK_SET) < 0) {
        print_system_error_prefix(ctx);
        print_err(ctx, "Could not seek to beginning\n");
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
    const uint64_t size = static_cast<uint64_t>(end);
    // This can be true only where off_t is wider than size_t, as on a 32-bit build with 64-bit
    // file offsets. There the cast below would cut the size down and allocate too little.
    if (size > std::numeric_limits<size_t>::max())
        fail_allocation(ctx, size);
    // An empty file passes through here with a size of 0 and is then reported by the suffix check
    // as too short.
    file.data = dfu_malloc(ctx, static_cast<size_t>(size));
    file.total_size = end;
    const size_t got = read_fully(fd.get(), file.data.get(), static_cast<size_t>(size));
    // The file can shrink between the size query and the read, so a short count is refused even
    // when no read call failed.
    if (got < size) {
        print_system_error_prefix(ctx);
        print_err(ctx, "Could only read %lld of %lld bytes from %s\n", static_cast<long long>(got),
                  static_cast<long long>(file.total_size), file.path);
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
}

// Clears what an earlier load left in the same record. The path stays because it is the input of
// the load, and total_size is set by either reader. dwCRC and prefix_kind keep their old values,
// so they mean something only when this load found a suffix or prefix.
void reset_description(firmware_file& file) {
    file.prefix_length = 0;
    file.suffix_length = 0;
    file.prefix_address = 0;
    file.bcdDFU = 0;
    file.idVendor = FILE_ID_ANY;
    file.idProduct = FILE_ID_ANY;
    file.bcdDevice = FILE_ID_ANY;
    file.data.reset();
}

// Returns why the file carries no valid suffix, or null when it carries one. dwCRC keeps the
// file's value even when it is wrong.
const char* find_suffix_fault(firmware_file& file) {
    // This check must come first: in a shorter file the suffix pointer below would lie before the
    // start of the data.
    if (file.total_size < SUFFIX_SIZE)
        return "File too short for DFU suffix";
    const uint8_t* const suffix = file.data.get() + file.total_size - SUFFIX_SIZE;
    if (!std::equal(suffix_signature.begin(), suffix_signature.end(), suffix + 8))
        return "Invalid DFU suffix signature";
    file.dwCRC = read_le32(suffix + 12);
    // The CRC covers everything except its own four bytes, including the rest of the suffix. In a
    // 1040-byte file the suffix starts at 1024, the stored CRC is at 1036 and the first 1036 bytes
    // are covered.
    const size_t covered = static_cast<size_t>(file.total_size - SUFFIX_CRC_SIZE);
    if (file.dwCRC != dfu_crc32_update(DFU_CRC32_INITIAL, file.data.get(), covered))
        return "DFU suffix CRC does not match";
    return nullptr;
}

// Expects find_suffix_fault to have returned null, which guarantees at least 16 bytes, the
// signature and a matching CRC. The length byte is still unchecked at that point and is tested
// here.
void decode_valid_suffix(core_context& ctx, firmware_file& file, int suffix_mode) {
    const uint8_t* const suffix = file.data.get() + file.total_size - SUFFIX_SIZE;
    file.bcdDFU = read_le16(suffix + 6);
    if (ctx.verbose)
        print_out(ctx, "DFU suffix version %x\n", file.bcdDFU);
    file.suffix_length = suffix[11];
    // The accepted range runs from 16 to the file size. Later code subtracts suffix_length from
    // total_size, so a larger value would make the payload length negative.
    if (file.suffix_length < SUFFIX_SIZE) {
        print_err(ctx, "Unsupported DFU suffix length %d\n", file.suffix_length);
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
    if (file.suffix_length > file.total_size) {
        print_err(ctx, "Invalid DFU suffix length %d\n", file.suffix_length);
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
    file.idVendor = read_le16(suffix + 4);
    file.idProduct = read_le16(suffix + 2);
    file.bcdDevice = read_le16(suffix);
    // The refusal comes after decoding, so a suffix with a bad length is reported as such even in
    // this mode.
    if (suffix_mode == suffix_forbidden) {
        print_err(ctx, "Please remove existing DFU suffix before adding a new one.\n\n");
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
}

// With suffix_forbidden neither branch runs, since a missing suffix is what that mode wants. In
// the modes that go on, suffix_length stays 0 and the whole file after any prefix counts as
// payload.
void report_missing_suffix(core_context& ctx, const char* fault, int suffix_mode) {
    if (suffix_mode == suffix_optional) {
        print_to(ctx, engine_stream::warning,
                 "Warning: %s\nA valid DFU suffix will be required in a future zimflash "
                 "release\n",
                 fault);
    } else if (suffix_mode == suffix_required) {
        print_err(ctx, "%s\nValid DFU suffix needed\n", fault);
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
}

void check_suffix(core_context& ctx, firmware_file& file, int suffix_mode) {
    const char* const fault = find_suffix_fault(file);
    if (fault == nullptr)
        decode_valid_suffix(ctx, file, suffix_mode);
    else
        report_missing_suffix(ctx, fault, suffix_mode);
}

// A length of 0 stands for no recognised prefix; that is what the empty return values of
// recognise_prefix give.
struct prefix_signature {
    prefix_type kind = prefix_none;
    int32_t length = 0;
    uint32_t address = 0;
};

// Bytes 2 and 3 hold a little-endian count of 512-byte blocks, and this halves it to KiB. Bytes
// 0x05 and 0x01 are 261 blocks: 1 << 7 is 128, 5 >> 1 is 2, together 130 KiB, with the odd half
// dropped.
int32_t nxp_lpc_size_kib(const uint8_t* prefix) {
    return prefix[3] << 7 | prefix[2] >> 1;
}

// Looks at the leading bytes only and does not check that the prefix fits beside the suffix;
// check_prefix does that. The minimum of 8 bytes covers each byte read here, though an NXP prefix
// is 16 bytes long.
prefix_signature recognise_prefix(const firmware_file& file) {
    if (file.total_size < TI_STELLARIS_PREFIX_SIZE)
        return {};
    const uint8_t* const bytes = file.data.get();
    // suffix_length must already be decoded, or a file with a suffix would never match its stored
    // length. When prefix and suffix overlap, the difference is negative and wraps to a huge
    // value.
    const uint32_t length_after_prefix =
        static_cast<uint32_t>(file.total_size - file.suffix_length - TI_STELLARIS_PREFIX_SIZE);
    if (bytes[0] == 0x01 && bytes[1] == 0x00 && read_le32(bytes + 4) == length_after_prefix) {
        // The two bytes count the address in units of 1 KiB, low byte first. Bytes 0x08 and 0x00
        // give 8 << 10, which is 0x2000.
        const uint32_t address =
            static_cast<uint32_t>(bytes[2]) << 10 | static_cast<uint32_t>(bytes[3]) << 18;
        return {prefix_ti_stellaris, TI_STELLARIS_PREFIX_SIZE, address};
    }
    // The top two bits of both bytes are ignored. Unlike the case above, no length is
    // cross-checked, so ordinary payload with these two bytes also matches.
    if ((bytes[0] & 0x3F) == 0x1A && (bytes[1] & 0x3F) == 0x3F)
        return {prefix_nxp_lpc, NXP_LPC_PREFIX_SIZE, 0};
    return {};
}

void print_recognised_prefix(core_context& ctx, const firmware_file& file) {
    const uint8_t* const bytes = file.data.get();
    switch (file.prefix_kind) {
    case prefix_ti_stellaris:
        print_out(ctx,
                  "Possible TI Stellaris DFU prefix with the following properties\n"
                  "Address:        0x%08x\n"
                  "Payload length: %d\n",
                  file.prefix_address, static_cast<int32_t>(read_le32(bytes + 4)));
        break;
    case prefix_nxp_lpc:
        print_out(ctx,
                  "Possible unencrypted NXP LPC DFU prefix with the following properties\n"
                  "Payload length: %d kiByte\n",
                  nxp_lpc_size_kib(bytes));
        break;
    case prefix_none:
        break;
    }
}

// Recognition and fit are judged apart. A required prefix needs both, while a forbidden one is
// refused on recognition alone, even in a file too short to hold it.
void check_prefix(core_context& ctx, firmware_file& file, int prefix_mode) {
    const prefix_signature prefix = recognise_prefix(file);
    const bool recognised = prefix.length != 0;
    // A 20-byte file with a 16-byte suffix can start with NXP bytes, but 16 + 16 is more than 20,
    // so it does not fit. Accepting it would make the payload length negative.
    const bool fits = file.total_size >= static_cast<int64_t>(prefix.length) + file.suffix_length;
    if (prefix_mode == prefix_required && !(recognised && fits)) {
        print_err(ctx, "Valid DFU prefix needed\n");
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
    if (prefix_mode == prefix_forbidden && recognised) {
        print_err(ctx, "A prefix already exists, please delete it first\n");
        end_engine_call(STATUS_DATA_ERROR, engine_cause::file_refused);
    }
    // A signature in a file too short to hold it beside the suffix is taken as payload.
    if (!recognised || !fits)
        return;
    file.prefix_kind = prefix.kind;
    file.prefix_length = prefix.length;
    file.prefix_address = prefix.address;
    if (ctx.verbose)
        print_recognised_prefix(ctx, file);
}

uint32_t write_ti_stellaris_prefix(core_context& ctx, int fd, uint32_t crc,
                                   const firmware_file& file) {
    // The address is stored in 1 KiB units, the reverse of recognise_prefix, so its low 10 bits
    // are lost: 0x2000 is stored as 8, and 0x2100 is as well.
    std::array<uint8_t, TI_STELLARIS_PREFIX_SIZE> prefix{
        0x01, 0x00, static_cast<uint8_t>(file.prefix_address >> 10),
        static_cast<uint8_t>(file.prefix_address >> 18)};
    // The old prefix and suffix are left out because write_payload does not copy them. The stored
    // length then equals what recognise_prefix works out when the new file is loaded.
    const int64_t payload_length = file.total_size - file.prefix_length - file.suffix_length;
    write_le32(&prefix[4], static_cast<uint32_t>(payload_length));
    return dfu_file_write_crc(ctx, fd, crc, prefix.data(), prefix.size());
}

uint32_t write_nxp_lpc_prefix(core_context& ctx, int fd, uint32_t crc, const firmware_file& file) {
    std::array<uint8_t, NXP_LPC_PREFIX_SIZE> prefix{0x1A, 0x3F};
    // Adding 511 rounds up to whole 512-byte blocks: 1000 bytes give 1511 / 512, which is 2.
    const int64_t blocks = (file.total_size - file.suffix_length + 511) / 512;
    write_le16(&prefix[2], static_cast<uint16_t>(blocks));
    // Bytes 4 to 11 stay zero from the initialiser; the last four are set to 0xFF.
    std::fill(prefix.begin() + 12, prefix.end(), 0xFF);
    return dfu_file_write_crc(ctx, fd, crc, prefix.data(), prefix.size());
}

uint32_t write_new_prefix(core_context& ctx, int fd, uint32_t crc, const firmware_file& file) {
    switch (file.prefix_kind) {
    case prefix_ti_stellaris:
        return write_ti_stellaris_prefix(ctx, fd, crc, file);
    case prefix_nxp_lpc:
        return write_nxp_lpc_prefix(ctx, fd, crc, file);
    case prefix_none:
        break;
    }
    // With no prefix to write, the CRC goes on unchanged, so the payload starts the chain.
    return crc;
}

// The payload may exceed what one write call (and the int length) can carry.
uint32_t write_payload(core_context& ctx, int fd, uint32_t crc, const firmware_file& file) {
    const uint8_t* next = file.data.get() + file.prefix_length;
    // check_prefix and decode_valid_suffix keep both lengths within the file, so this is not
    // negative for a loaded record. At zero the loop writes nothing.
    int64_t remaining = file.total_size - file.prefix_length - file.suffix_length;
    while (remaining > 0) {
        const int32_t chunk =
            static_cast<int32_t>(std::min<int64_t>(remaining, MAX_TRANSFER_PER_CALL));
        crc = dfu_file_write_crc(ctx, fd, crc, next, chunk);
        next += chunk;
        remaining -= chunk;
    }
    return crc;
}

// crc must already cover every byte written to the file before the suffix, since the stored value
// is checked over the file from its first byte.
void write_new_suffix(core_context& ctx, int fd, uint32_t crc, const firmware_file& file) {
    std::array<uint8_t, SUFFIX_SIZE> suffix{};
    write_le16(&suffix[0], file.bcdDevice);
    write_le16(&suffix[2], file.idProduct);
    write_le16(&suffix[4], file.idVendor);
    write_le16(&suffix[6], file.bcdDFU);
    std::copy(suffix_signature.begin(), suffix_signature.end(), &suffix[8]);
    suffix[11] = SUFFIX_SIZE;
    const int32_t crc_offset = SUFFIX_SIZE - SUFFIX_CRC_SIZE;
    // The first 12 suffix bytes enter the CRC before it is stored in the last four, matching the
    // range find_suffix_fault checks. The value returned by the final write includes the CRC
    // itself and is of no use, so it is dropped.
    crc = dfu_file_write_crc(ctx, fd, crc, suffix.data(), crc_offset);
    write_le32(&suffix[crc_offset], crc);
    dfu_file_write_crc(ctx, fd, crc, &suffix[crc_offset], SUFFIX_CRC_SIZE);
}

} // namespace

// The steps depend on each other: the reader sets data and total_size, the suffix check sets
// suffix_length, and the prefix check needs all three. The mode arguments decide whether a missing
// or present part ends the engine call.
void dfu_load_file(core_context& ctx, firmware_file& file, int suffix_mode, int prefix_mode) {
    reset_description(file);
    const bool from_standard_input = std::strcmp(file.path, "-") == 0;
    if (from_standard_input)
        read_standard_input(ctx, file);
    else
        read_named_file(ctx, file);
    // A stream cannot be checked for a suffix beforehand, so its suffix is never required.
    check_suffix(ctx, file, from_standard_input ? suffix_optional : suffix_mode);
    check_prefix(ctx, file, prefix_mode);
}

void dfu_store_file(core_context& ctx, const firmware_file& file, bool write_suffix,
                    bool write_prefix) {
    // The file is emptied at once, even if it is the one the record was loaded from. That works
    // because the payload is written from memory and not read from the path again.
    const file_descriptor fd(open(file.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        print_system_error_prefix(ctx);
        print_err(ctx, "Could not open file %s for writing\n", file.path);
        end_engine_call(STATUS_CANT_CREATE, engine_cause::cannot_create);
    }
    // The CRC runs through prefix, payload and suffix in file order; each writer takes the value
    // so far and returns the advanced one.
    uint32_t crc = DFU_CRC32_INITIAL;
    if (write_prefix)
        crc = write_new_prefix(ctx, fd.get(), crc, file);
    crc = write_payload(ctx, fd.get(), crc, file);
    if (write_suffix)
        write_new_suffix(ctx, fd.get(), crc, file);
}

void show_suffix_and_prefix(core_context& ctx, const firmware_file& file) {
    // The kind is told by length because prefix_kind may be left over from an earlier load. The
    // size is read from the raw bytes, so the record must still hold its data.
    if (file.prefix_length == NXP_LPC_PREFIX_SIZE) {
        print_out(ctx,
                  "The file %s contains a NXP unencrypted LPC DFU prefix with the following "
                  "properties:\n",
                  file.path);
        print_out(ctx, "Size:\t%5d kiB\n", nxp_lpc_size_kib(file.data.get()));
    } else if (file.prefix_length == TI_STELLARIS_PREFIX_SIZE) {
        print_out(ctx,
                  "The file %s contains a TI Stellaris DFU prefix with the following "
                  "properties:\n",
                  file.path);
        print_out(ctx, "Address:\t0x%08x\n", file.prefix_address);
    } else if (file.prefix_length != 0) {
        print_out(ctx, "The file %s contains an unknown prefix\n", file.path);
    }
    if (file.suffix_length > 0) {
        print_out(ctx, "The file %s contains a DFU suffix with the following properties:\n",
                  file.path);
        print_out(ctx, "BCD device:\t0x%04X\n", file.bcdDevice);
        print_out(ctx, "Product ID:\t0x%04X\n", file.idProduct);
        print_out(ctx, "Vendor ID:\t0x%04X\n", file.idVendor);
        print_out(ctx, "BCD DFU:\t0x%04X\n", file.bcdDFU);
        print_out(ctx, "Length:\t\t%i\n", file.suffix_length);
        print_out(ctx, "CRC:\t\t0x%08X\n", file.dwCRC);
    }
}

uint32_t dfu_file_write_crc(core_context& ctx, int fd, uint32_t crc, const uint8_t* buf,
                            int length) {
    // A negative length becomes a zero-byte write. That returns 0, which differs from the length,
    // so the call ends in the error below instead of reading a huge range.
    const size_t byte_count = length > 0 ? static_cast<size_t>(length) : 0;
    crc = dfu_crc32_update(crc, buf, byte_count);
    if (write(fd, buf, byte_count) != length) {
        print_system_error_prefix(ctx);
        print_err(ctx, "Could not write %d bytes to file %d\n", length, fd);
        end_engine_call(STATUS_IO_ERROR, engine_cause::usb_failed);
    }
    return crc;
}

// The array comes back zero-filled, and a size of 0 still gives a pointer that is not null.
std::unique_ptr<uint8_t[]> dfu_malloc(core_context& ctx, size_t size) {
    try {
        return std::make_unique<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        fail_allocation(ctx, size);
    }
}
