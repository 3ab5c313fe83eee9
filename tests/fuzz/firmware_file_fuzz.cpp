// SPDX-License-Identifier: MIT
// A firmware file's DFU suffix and prefix, under every requirement mode of the loader.
#include "core/context.h"
#include "core/fatal.h"
#include "dfu/firmware_file.h"
#include "fuzz/fuzz_input.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <string>

namespace {

constexpr size_t SUFFIX_CRC_SIZE = 4;

// One in-memory file for every run, read through its /proc path as any named file is.
class memory_file {
  public:
    memory_file()
        : fd_(memfd_create("firmware", MFD_CLOEXEC)),
          path_("/proc/self/fd/" + std::to_string(fd_)) {
        FUZZ_CHECK(fd_ >= 0);
    }
    ~memory_file() { close(fd_); }
    memory_file(const memory_file&) = delete;
    memory_file& operator=(const memory_file&) = delete;

    void hold(const exact_bytes& content) {
        FUZZ_CHECK(ftruncate(fd_, 0) == 0);
        FUZZ_CHECK(pwrite(fd_, content.data(), content.size(), 0) ==
                   static_cast<ssize_t>(content.size()));
    }
    const char* path() const { return path_.c_str(); }

  private:
    int fd_;
    std::string path_;
};

// A random suffix CRC almost never matches: on request the file gets the right one, so that the
// fuzzer reaches what lies behind the check.
void seal_suffix(exact_bytes& content) {
    if (content.size() < SUFFIX_CRC_SIZE)
        return;
    const size_t covered = content.size() - SUFFIX_CRC_SIZE;
    const uint32_t crc =
        ~static_cast<uint32_t>(crc32(0, content.data(), static_cast<uInt>(covered)));
    for (size_t i = 0; i < SUFFIX_CRC_SIZE; ++i)
        content.data()[covered + i] = static_cast<uint8_t>(crc >> (8 * i));
}

void check_loaded(core_context& ctx, const firmware_file& file, size_t size) {
    FUZZ_CHECK(file.total_size == static_cast<int64_t>(size));
    FUZZ_CHECK(file.prefix_length >= 0 && file.suffix_length >= 0);
    FUZZ_CHECK(int64_t{file.prefix_length} + file.suffix_length <= file.total_size);
    show_suffix_and_prefix(ctx, file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static memory_file stored;
    fuzz_input input(data, size);
    // Bits 0-1: the suffix requirement, bits 2-3: the prefix requirement, bit 4: verbose, bit 7:
    // seal the suffix.
    const uint8_t modes = input.byte();
    exact_bytes content = input.rest();
    if (modes & 0x80)
        seal_suffix(content);
    stored.hold(content);
    core_context ctx;
    ctx.verbose = (modes & 0x10) != 0 ? 1 : 0;
    firmware_file file;
    file.path = stored.path();
    try {
        dfu_load_file(ctx, file, (modes & 3) % 3, ((modes >> 2) & 3) % 3);
    } catch (const engine_exit& exit) {
        FUZZ_CHECK(exit.result.status != 0);
        return 0;
    }
    check_loaded(ctx, file, content.size());
    return 0;
}
