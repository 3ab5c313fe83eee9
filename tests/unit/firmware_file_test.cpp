// SPDX-License-Identifier: MIT
#include "core/context.h"
#include "core/fatal.h"
#include "dfu/firmware_file.h"
#include "support/capture.h"
#include "support/firmware_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <limits>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Checks how firmware files are loaded, described and stored, using images built byte by byte and
// comparing the resulting fields, the exact messages and the exit statuses. Most tests go through
// the fixture: load writes the bytes to a file, load_path runs dfu_load_file under a capture, and
// exit_status_of turns an engine_exit into a number. Each load replaces out_ and err_, so a test
// has to check them before it loads again. Parameterised suites repeat one check over many images,
// and the last tests call the allocation, display and CRC-writing functions directly.
const std::string future_release_line =
    "A valid DFU suffix will be required in a future zimflash release\n";

// What exit_status_of gives for a call that returned normally.
constexpr int completed = -1;

// Calls the function and returns the status it ended the engine call with.
template <typename Function> int exit_status_of(Function&& call) {
    // Only engine_exit is translated; any other exception passes through and fails the test.
    try {
        call();
    } catch (const engine_exit& exit) {
        return exit.result.status;
    }
    return completed;
}

// total_size counts the whole file, so the result includes prefix and suffix as well as the
// payload.
bytes data_of(const firmware_file& file) {
    return bytes(file.data.get(), file.data.get() + file.total_size);
}

// The count includes the entries "." and ".." and the descriptor that opendir itself holds. These
// extras are the same each time, so only the difference between two counts means anything.
int open_descriptor_count() {
    int count = 0;
    DIR* const directory = opendir("/proc/self/fd");
    while (readdir(directory) != nullptr)
        ++count;
    closedir(directory);
    return count;
}

// Puts a descriptor in place of standard input while it lives.
class stdin_from {
  public:
    // The original input is duplicated before dup2 replaces it; in the other order there would be
    // nothing left to restore.
    explicit stdin_from(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
    // Puts the original input back, then closes the spare copy. The descriptor given to the
    // constructor stays open and belongs to the caller.
    ~stdin_from() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    stdin_from(const stdin_from&) = delete;
    stdin_from& operator=(const stdin_from&) = delete;

  private:
    const int saved_;
};

// Gives each test its own context, directory and captured output. The directory and the files in
// it disappear with the fixture.
class FirmwareFileTest : public testing::Test {
  protected:
    // Returns a path in the test's directory; the string lives as long as the fixture (a deque
    // never moves its elements).
    const char* path_for(const std::string& name) {
        paths_.push_back(directory_.path(name));
        return paths_.back().c_str();
    }

    // Hides the global function of the same name, which is why the call inside is written with a
    // leading "::"; without it the method would call itself.
    const char* write_file(const std::string& name, const bytes& content) {
        const char* const path = path_for(name);
        ::write_file(path, content);
        return path;
    }

    // Loads the bytes from a named file, capturing what the load prints.
    int load(firmware_file& file, const bytes& content, int suffix_mode, int prefix_mode) {
        // The name is the same each time, so a second load in one test overwrites the file of the
        // first.
        file.path = write_file("image.bin", content);
        return load_path(file, suffix_mode, prefix_mode);
    }

    int load_path(firmware_file& file, int suffix_mode, int prefix_mode) {
        // The capture covers just this load, and its text is copied into out_ and err_ while it
        // still exists.
        const output_capture capture;
        const int status =
            exit_status_of([&] { dfu_load_file(ctx_, file, suffix_mode, prefix_mode); });
        out_ = capture.stdout_text();
        err_ = capture.stderr_text();
        return status;
    }

    // The path "-" selects standard input. The redirection lasts until the method returns, after
    // load_path has finished, and the caller still has to close fd.
    int load_stdin(firmware_file& file, int suffix_mode, int fd) {
        const stdin_from redirect(fd);
        file.path = "-";
        return load_path(file, suffix_mode, prefix_optional);
    }

    core_context ctx_;
    temporary_directory directory_;
    std::deque<std::string> paths_;
    std::string out_;
    std::string err_;
};

// The description is filled with other values first, so the test can tell that the load resets it.
// Without a suffix the IDs and the device version become 0xFFFF, while bcdDFU, both lengths and
// the prefix address become 0.
TEST_F(FirmwareFileTest, RawImageLoadsWithWarningAndResetsDescription) {
    firmware_file file;
    file.prefix_length = 5;
    file.suffix_length = 7;
    file.bcdDFU = 0x0100;
    file.idVendor = 0x1234;
    file.idProduct = 0x5678;
    file.bcdDevice = 0x9ABC;
    file.prefix_address = 0x400;
    const bytes image = raw_image(1000);

    EXPECT_EQ(load(file, image, suffix_optional, prefix_optional), completed);

    EXPECT_EQ(err_, "Warning: Invalid DFU suffix signature\n" + future_release_line);
    EXPECT_EQ(out_, "");
    EXPECT_EQ(file.total_size, 1000);
    EXPECT_EQ(data_of(file), image);
    EXPECT_EQ(file.prefix_length, 0);
    EXPECT_EQ(file.suffix_length, 0);
    EXPECT_EQ(file.prefix_address, 0u);
    EXPECT_EQ(file.bcdDFU, 0);
    EXPECT_EQ(file.idVendor, 0xFFFF);
    EXPECT_EQ(file.idProduct, 0xFFFF);
    EXPECT_EQ(file.bcdDevice, 0xFFFF);
}

// An image without a usable suffix and the message that names what is wrong with it.
struct missing_suffix_case {
    const char* name;
    bytes content;
    const char* fault;
};

// Readable names for the cases in test listings.
void PrintTo(const missing_suffix_case& c, std::ostream* out) {
    *out << c.name;
}

class MissingSuffixTest : public FirmwareFileTest,
                          public testing::WithParamInterface<missing_suffix_case> {};

// Loads the same bytes in all three modes. Optional prints the fault as a warning and loads the
// file, required ends with status 65 (EX_DATAERR), and forbidden accepts the file without a word,
// since there is no suffix to object to.
TEST_P(MissingSuffixTest, WarnsWhenOptionalFailsWhenRequiredIsSilentWhenForbidden) {
    const missing_suffix_case& param = GetParam();
    const std::string fault = param.fault;

    firmware_file optional;
    EXPECT_EQ(load(optional, param.content, suffix_optional, prefix_optional), completed);
    EXPECT_EQ(err_, "Warning: " + fault + "\n" + future_release_line);
    EXPECT_EQ(optional.suffix_length, 0);
    EXPECT_EQ(optional.total_size, static_cast<int64_t>(param.content.size()));

    firmware_file required;
    EXPECT_EQ(load(required, param.content, suffix_required, prefix_optional), 65);
    EXPECT_EQ(err_, fault + "\nValid DFU suffix needed\n");

    firmware_file forbidden;
    EXPECT_EQ(load(forbidden, param.content, suffix_forbidden, prefix_optional), completed);
    EXPECT_EQ(err_, "");
    EXPECT_EQ(forbidden.suffix_length, 0);
}

// Flips one bit in the last byte, which is the top byte of the stored CRC. Payload and signature
// stay intact, so the CRC check alone can reject the suffix. The content must not be empty.
bytes with_wrong_crc(bytes content) {
    content.back() ^= 0x01;
    return content;
}

// A suffix takes at least 16 bytes, so 15 is the largest size that is still too short. The
// 100-byte image is long enough and fails on the signature instead.
INSTANTIATE_TEST_SUITE_P(
    Faults, MissingSuffixTest,
    testing::Values(missing_suffix_case{"Empty", {}, "File too short for DFU suffix"},
                    missing_suffix_case{"TenBytes", raw_image(10), "File too short for DFU suffix"},
                    missing_suffix_case{"FifteenBytes", raw_image(15),
                                        "File too short for DFU suffix"},
                    missing_suffix_case{"RawImage", raw_image(100), "Invalid DFU suffix signature"},
                    missing_suffix_case{"WrongCrc", with_wrong_crc(with_suffix(raw_image(100))),
                                        "DFU suffix CRC does not match"}),
    [](const testing::TestParamInfo<missing_suffix_case>& info) { return info.param.name; });

// The stored CRC is kept even though it does not match and the suffix is not accepted. It sits in
// the last four bytes, at offset 112 of 116.
TEST_F(FirmwareFileTest, WrongCrcKeepsTheFileValue) {
    const bytes content = with_wrong_crc(with_suffix(raw_image(100)));
    firmware_file file;
    load(file, content, suffix_optional, prefix_optional);
    EXPECT_EQ(file.dwCRC, le32_at(content, content.size() - 4));
}

// The version line appears because verbose is set; it prints bcdDFU 0x011A in hexadecimal without
// the leading zero. The total of 116 is 100 payload bytes plus 16 for the suffix.
TEST_F(FirmwareFileTest, ValidSuffixIsDecoded) {
    ctx_.verbose = 1;
    const bytes content = with_suffix(raw_image(100));
    firmware_file file;

    EXPECT_EQ(load(file, content, suffix_required, prefix_optional), completed);

    EXPECT_EQ(err_, "");
    EXPECT_EQ(out_, "DFU suffix version 11a\n");
    EXPECT_EQ(file.total_size, 116);
    EXPECT_EQ(file.suffix_length, 16);
    EXPECT_EQ(file.prefix_length, 0);
    EXPECT_EQ(file.bcdDFU, 0x011A);
    EXPECT_EQ(file.idVendor, 0x0483);
    EXPECT_EQ(file.idProduct, 0xDF11);
    EXPECT_EQ(file.bcdDevice, 0x2200);
    EXPECT_EQ(file.dwCRC, le32_at(content, 112));
}

// with_suffix still appends only 16 bytes, so a bLength of 20 makes the last four bytes of the raw
// image part of the suffix. The CRC is correct because it is computed with this bLength in place.
TEST_F(FirmwareFileTest, LongerSuffixCoversAllItsBytes) {
    suffix_fields fields;
    fields.bLength = 20;
    firmware_file file;
    EXPECT_EQ(load(file, with_suffix(raw_image(100), fields), suffix_required, prefix_optional),
              completed);
    EXPECT_EQ(file.suffix_length, 20);
}

// A payload size together with the suffix length the file claims, and the message expected for it.
struct bad_suffix_length_case {
    size_t payload_size;
    uint8_t bLength;
    const char* message;
};

void PrintTo(const bad_suffix_length_case& c, std::ostream* out) {
    *out << "bLength_" << int{c.bLength} << "_after_" << c.payload_size;
}

class BadSuffixLengthTest : public FirmwareFileTest,
                            public testing::WithParamInterface<bad_suffix_length_case> {};

// The signature and CRC are valid here, so the length alone causes the failure. Unlike a missing
// suffix, a suffix with an impossible length ends the call even in optional mode.
TEST_P(BadSuffixLengthTest, EndsWithStatus65EvenWhenOptional) {
    suffix_fields fields;
    fields.bLength = GetParam().bLength;
    firmware_file file;
    EXPECT_EQ(load(file, with_suffix(raw_image(GetParam().payload_size), fields), suffix_optional,
                   prefix_optional),
              65);
    EXPECT_EQ(err_, GetParam().message);
}

// Lengths 15 and 0 lie below the minimum of 16. In the last case the file has 4 + 16 = 20 bytes,
// so a suffix of 21 would begin before the file does.
INSTANTIATE_TEST_SUITE_P(
    Lengths, BadSuffixLengthTest,
    testing::Values(bad_suffix_length_case{100, 15, "Unsupported DFU suffix length 15\n"},
                    bad_suffix_length_case{100, 0, "Unsupported DFU suffix length 0\n"},
                    bad_suffix_length_case{4, 21, "Invalid DFU suffix length 21\n"}));

// The accepted side of that limit: 4 + 16 bytes make a file of 20, and a suffix length of 20
// covers all of it, leaving no payload.
TEST_F(FirmwareFileTest, SuffixLengthOfWholeFileIsAccepted) {
    suffix_fields fields;
    fields.bLength = 20;
    firmware_file file;
    EXPECT_EQ(load(file, with_suffix(raw_image(4), fields), suffix_required, prefix_optional),
              completed);
    EXPECT_EQ(file.suffix_length, 20);
}

// The second line break in the message is expected output, so the comparison includes it.
TEST_F(FirmwareFileTest, ForbiddenSuffixEndsWithEmptyLine) {
    firmware_file file;
    EXPECT_EQ(load(file, with_suffix(raw_image(100)), suffix_forbidden, prefix_optional), 65);
    EXPECT_EQ(err_, "Please remove existing DFU suffix before adding a new one.\n\n");
}

// suffix_required is passed, yet the load only warns. The same kind of image in a named file would
// end with status 65.
TEST_F(FirmwareFileTest, StdinNeverRequiresSuffix) {
    const bytes image = raw_image(300);
    firmware_file file;
    const int fd = open(write_file("stream", image), O_RDONLY);

    EXPECT_EQ(load_stdin(file, suffix_required, fd), completed);
    close(fd);

    EXPECT_EQ(err_, "Warning: Invalid DFU suffix signature\n" + future_release_line);
    EXPECT_EQ(data_of(file), image);
}

// The size of the payload and whether a suffix follows it; the stream is 16 bytes longer when one
// does.
struct stdin_size_case {
    size_t payload_size;
    bool suffixed;
};

void PrintTo(const stdin_size_case& c, std::ostream* out) {
    *out << c.payload_size << (c.suffixed ? "_suffixed" : "_raw");
}

class StdinSizeTest : public FirmwareFileTest,
                      public testing::WithParamInterface<stdin_size_case> {};

// Loads the stream from a regular file in place of standard input and expects every byte back,
// with the suffix found at its end.
TEST_P(StdinSizeTest, ReadsWholeStream) {
    ctx_.verbose = 1;
    const bytes payload = raw_image(GetParam().payload_size);
    const bytes content = GetParam().suffixed ? with_suffix(payload) : payload;
    const int fd = open(write_file("stream", content), O_RDONLY);
    firmware_file file;

    EXPECT_EQ(load_stdin(file, suffix_optional, fd), completed);
    close(fd);

    EXPECT_EQ(data_of(file), content);
    EXPECT_EQ(file.suffix_length, GetParam().suffixed ? 16 : 0);
    // rfind with position 0 tests whether the output begins with this line. More may follow,
    // because a suffixed stream also prints its DFU version when verbose.
    EXPECT_EQ(out_.rfind("Read " + std::to_string(content.size()) + " bytes from stdin\n", 0), 0u)
        << out_;
}

// The sizes sit on and around multiples of 65536: nothing at all, exactly 65536 raw bytes, 65520 +
// 16 = 65536 with the suffix included, and 131188 bytes in total for the last case.
INSTANTIATE_TEST_SUITE_P(Sizes, StdinSizeTest,
                         testing::Values(stdin_size_case{0, false}, stdin_size_case{65536, false},
                                         stdin_size_case{65536 - 16, true},
                                         stdin_size_case{2 * 65536 + 100, true}));

// Does nothing, but has to be a real handler: a signal set to SIG_IGN would not interrupt a
// blocked read.
extern "C" void ignore_signal(int) {}

// A pipe delivers its bytes in pieces, and a signal can interrupt a read that waits for them.
TEST_F(FirmwareFileTest, StdinPipeWithPiecesAndSignalsYieldsAllBytes) {
    struct sigaction action {};
    action.sa_handler = ignore_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the blocked read fails with EINTR
    ASSERT_EQ(sigaction(SIGUSR1, &action, nullptr), 0);
    // A load that stops early must fail the writer, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // 100016 bytes in pieces of 20000 make five full pieces and a last one of 16, which holds
    // exactly the suffix.
    const bytes content = with_suffix(raw_image(100000));
    // Taken here, in the thread that will do the loading; inside the lambda pthread_self would
    // name the writer.
    const pthread_t reader = pthread_self();
    std::thread writer([&] {
        const size_t piece = 20000;
        for (size_t offset = 0; offset < content.size(); offset += piece) {
            // The pause gives the reader time to block in its read before the signal arrives. The
            // second pause holds the data back a little longer, so the interrupted read has to be
            // retried while the pipe is still empty.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const size_t length = std::min(piece, content.size() - offset);
            ASSERT_EQ(write(pipe_fds[1], content.data() + offset, length),
                      static_cast<ssize_t>(length));
        }
        // Closing the write end is what gives the reader its end of file; otherwise the load would
        // go on waiting.
        close(pipe_fds[1]);
    });
    firmware_file file;

    const int status = load_stdin(file, suffix_optional, pipe_fds[0]);
    // The read end is closed before the join. If the load stopped early, a writer blocked on a
    // full pipe then gets an error instead of waiting forever.
    close(pipe_fds[0]);
    writer.join();

    EXPECT_EQ(status, completed);
    EXPECT_EQ(data_of(file), content);
    EXPECT_EQ(file.suffix_length, 16);
}

// Status 66 is EX_NOINPUT. The path comes from path_for, which only forms the name and creates no
// file.
TEST_F(FirmwareFileTest, MissingFileEndsWithStatus66) {
    firmware_file file;
    file.path = path_for("absent.bin");
    EXPECT_EQ(load_path(file, suffix_optional, prefix_optional), 66);
    EXPECT_EQ(err_, "No such file or directory: Could not open file " + std::string(file.path) +
                        " for reading\n");
}

// A pipe reached through its /proc/self/fd name can be opened like a file but not positioned, so
// opening succeeds and finding the size fails.
TEST_F(FirmwareFileTest, UnseekableFileEndsWithStatus70AndClosesIt) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const std::string path = "/proc/self/fd/" + std::to_string(pipe_fds[0]);
    firmware_file file;
    file.path = path.c_str();
    // Counted while both pipe ends are open, as they still are at the second count, so a
    // difference could only come from a descriptor the load left behind.
    const int descriptors_before = open_descriptor_count();

    EXPECT_EQ(load_path(file, suffix_optional, prefix_optional), 70);

    EXPECT_EQ(open_descriptor_count(), descriptors_before);
    EXPECT_EQ(err_, "Illegal seek: File size is too big\n");
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

// A sysfs attribute claims a full page but delivers only its text.
TEST_F(FirmwareFileTest, ShortReadEndsWithStatus74) {
    const char* const path = "/sys/kernel/mm/transparent_hugepage/enabled";
    const size_t delivered = read_file_bytes(path).size();
    // The test needs an attribute that exists and is shorter than the page of 4096 bytes it
    // claims; otherwise no short read would occur.
    if (delivered == 0 || delivered >= 4096)
        GTEST_SKIP() << "no sysfs attribute to read";
    firmware_file file;
    file.path = path;

    EXPECT_EQ(load_path(file, suffix_optional, prefix_optional), 74);

    const std::string expected =
        "Could only read " + std::to_string(delivered) + " of 4096 bytes from " + path + "\n";
    // Guards the subtraction below, which would wrap around if the output were shorter than the
    // expected text.
    ASSERT_GE(err_.size(), expected.size());
    // Only the end is compared, which leaves room for other text in front of the message.
    EXPECT_EQ(err_.substr(err_.size() - expected.size()), expected);
}

// AddressSanitizer ends the process on an impossible allocation instead of throwing.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ADDRESS_SANITIZER() GTEST_SKIP() << "allocation failure aborts under ASan"
#else
// In other builds the macro expands to nothing and the test runs. Under AddressSanitizer it
// contains GTEST_SKIP, which returns from the function it stands in, so it belongs directly in the
// test body.
#define SKIP_UNDER_ADDRESS_SANITIZER()
#endif

TEST_F(FirmwareFileTest, FileLargerThanMemoryEndsWithAllocationMessage) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    char pattern[] = "/dev/shm/firmware_file_test.XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    const std::string path = pattern;
    // The name goes at once, but the open descriptor keeps the file alive. It can still be reached
    // through /proc/self/fd and vanishes on close, even if a check fails in between.
    unlink(pattern);
    // The file is sparse, so this size takes up almost no storage. Of 2^60 + 100 only the 100
    // appears in the expected message, since 2^60 is a multiple of 2^32 and the low part alone is
    // printed.
    const off_t huge_size = (off_t{1} << 60) + 100;
    if (ftruncate(fd, huge_size) != 0) {
        close(fd);
        GTEST_SKIP() << "no file system for a huge sparse file";
    }
    const std::string fd_path = "/proc/self/fd/" + std::to_string(fd);
    firmware_file file;
    file.path = fd_path.c_str();

    EXPECT_EQ(load_path(file, suffix_optional, prefix_optional), 70);
    close(fd);

    EXPECT_EQ(err_, "Cannot allocate memory of size 100 bytes\n");
}

// Writing the last byte, index 4095, shows that the buffer really has the requested length.
TEST(DfuMalloc, ReturnsBufferOfRequestedSize) {
    core_context ctx;
    const auto buffer = dfu_malloc(ctx, 4096);
    ASSERT_NE(buffer, nullptr);
    buffer[4095] = 0xAA;
    EXPECT_EQ(buffer[4095], 0xAA);
}

// As with the huge file, the message shows only the low part of the size: 2^62 + 4096 is reported
// as 4096.
TEST(DfuMalloc, ExhaustedMemoryEndsWithStatus70) {
    SKIP_UNDER_ADDRESS_SANITIZER();
    core_context ctx;
    const output_capture capture;
    EXPECT_EQ(exit_status_of([&] { dfu_malloc(ctx, (size_t{1} << 62) + 4096); }), 70);
    EXPECT_EQ(capture.stderr_text(), "Cannot allocate memory of size 4096 bytes\n");
}

// An image and the prefix expected in it. The kind and address count only when prefix_length is
// not zero, because the test does not compare them otherwise.
struct prefix_case {
    const char* name;
    bytes content;
    prefix_type kind;
    int32_t prefix_length;
    uint32_t address;
};

void PrintTo(const prefix_case& c, std::ostream* out) {
    *out << c.name;
}

class PrefixRecognitionTest : public FirmwareFileTest,
                              public testing::WithParamInterface<prefix_case> {};

TEST_P(PrefixRecognitionTest, FindsPrefixThatFitsBesideSuffix) {
    const prefix_case& param = GetParam();
    firmware_file file;

    EXPECT_EQ(load(file, param.content, suffix_optional, prefix_optional), completed);

    EXPECT_EQ(file.prefix_length, param.prefix_length);
    if (param.prefix_length != 0) {
        EXPECT_EQ(file.prefix_kind, param.kind);
        EXPECT_EQ(file.prefix_address, param.address);
    }
    // Prefix and suffix must never overlap, whatever was recognised, or the payload would have a
    // negative size.
    EXPECT_LE(file.prefix_length + file.suffix_length, file.total_size);
}

// The TI address counts units of 1024 bytes: 00 08 is 0x0800, giving 0x00200000, and FF FF gives
// 0x03FFFC00. Its length must equal the payload without the suffix. For NXP only the low six bits
// of both bytes count, so DA FF matches like 1A 3F. The prefix must also fit: 12 bytes cannot hold
// 16, and in the 20-byte file the suffix leaves only 4.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefixRecognitionTest,
    testing::Values(
        prefix_case{"TiStellaris", concat(ti_stellaris_prefix(0x00, 0x08, 1024), raw_image(1024)),
                    prefix_ti_stellaris, 8, 0x00200000},
        prefix_case{"TiStellarisWithSuffix",
                    with_suffix(concat(ti_stellaris_prefix(0xFF, 0xFF, 64), raw_image(64))),
                    prefix_ti_stellaris, 8, 0x03FFFC00},
        prefix_case{"TiStellarisLengthDiffers",
                    concat(ti_stellaris_prefix(0x00, 0x08, 1000), raw_image(1024)), prefix_none, 0,
                    0},
        prefix_case{"NxpLowSixBits", concat({0xDA, 0xFF}, raw_image(98)), prefix_nxp_lpc, 16, 0},
        prefix_case{"NxpWithSuffix",
                    with_suffix(concat(nxp_lpc_prefix(0x1A, 0x3F, 2), raw_image(64))),
                    prefix_nxp_lpc, 16, 0},
        prefix_case{"NxpInTwelveBytes", concat({0x1A, 0x3F}, raw_image(10)), prefix_none, 0, 0},
        prefix_case{"NxpBesideSuffixTooShort", with_suffix(concat({0x1A, 0x3F}, raw_image(2))),
                    prefix_none, 0, 0},
        prefix_case{"SevenBytes", concat({0x1A, 0x3F}, raw_image(5)), prefix_none, 0, 0}),
    [](const testing::TestParamInfo<prefix_case>& info) { return info.param.name; });

// The NXP length is derived from the block count: 0x0102 is 258 blocks of 512 bytes, or 129
// kiByte. Only 64 payload bytes follow, so this count is not compared with the file size, unlike
// the TI length.
TEST_F(FirmwareFileTest, RecognisedPrefixIsDescribedWhenVerbose) {
    ctx_.verbose = 1;
    const struct {
        bytes content;
        std::string text;
    } cases[] = {
        {concat(ti_stellaris_prefix(0x00, 0x08, 1024), raw_image(1024)),
         "Possible TI Stellaris DFU prefix with the following properties\n"
         "Address:        0x00200000\n"
         "Payload length: 1024\n"},
        {concat(nxp_lpc_prefix(0x1A, 0x3F, 0x0102), raw_image(64)),
         "Possible unencrypted NXP LPC DFU prefix with the following properties\n"
         "Payload length: 129 kiByte\n"},
    };
    for (const auto& c : cases) {
        firmware_file file;
        EXPECT_EQ(load(file, c.content, suffix_optional, prefix_optional), completed);
        EXPECT_EQ(out_, c.text);
    }
}

// One image has no signature at all, the other has one but only 12 bytes. Both give the same
// message, and forbidding a suffix keeps suffix warnings out of the compared text.
TEST_F(FirmwareFileTest, RequiredPrefixMustBeThereAndFit) {
    const bytes without_prefix = raw_image(100);
    const bytes too_short = concat({0x1A, 0x3F}, raw_image(10));
    for (const bytes& content : {without_prefix, too_short}) {
        firmware_file file;
        EXPECT_EQ(load(file, content, suffix_forbidden, prefix_required), 65);
        EXPECT_EQ(err_, "Valid DFU prefix needed\n");
    }
}

// The suffix is valid and required, so the prefix is the only reason to refuse the file.
TEST_F(FirmwareFileTest, ForbiddenPrefixEndsWithStatus65) {
    firmware_file file;
    EXPECT_EQ(load(file, with_suffix(concat(nxp_lpc_prefix(0x1A, 0x3F, 2), raw_image(64))),
                   suffix_required, prefix_forbidden),
              65);
    EXPECT_EQ(err_, "A prefix already exists, please delete it first\n");
}

// The prefix states 5 bytes while 64 follow. The signature alone does not make it a prefix, so
// even the forbidding mode accepts the file.
TEST_F(FirmwareFileTest, MismatchedTiLengthIsNoPrefixEvenWhenForbidden) {
    firmware_file file;
    EXPECT_EQ(load(file, with_suffix(concat(ti_stellaris_prefix(0, 8, 5), raw_image(64))),
                   suffix_required, prefix_forbidden),
              completed);
    EXPECT_EQ(file.prefix_length, 0);
}

// A kind of prefix, the exact bytes it should be stored as, and the address expected after loading
// it again.
struct round_trip_case {
    prefix_type kind;
    bytes prefix;
    uint32_t address;
};

void PrintTo(const round_trip_case& c, std::ostream* out) {
    *out << "prefix_kind_" << c.kind;
}

class StoreRoundTripTest : public FirmwareFileTest,
                           public testing::WithParamInterface<round_trip_case> {};

// Compares the stored file with independently built bytes and then loads it back. The first
// comparison matters because a mistake shared by storing and loading would not show in the round
// trip.
TEST_P(StoreRoundTripTest, StoredFileLoadsBackWithSameDescription) {
    const round_trip_case& param = GetParam();
    const bytes payload = raw_image(1000);
    firmware_file source;
    ASSERT_EQ(load(source, payload, suffix_optional, prefix_optional), completed);
    // The image is already in memory, so changing the path redirects the store to a new file and
    // leaves the loaded one alone.
    source.path = path_for("stored.dfu");
    source.prefix_kind = param.kind;
    // Set for every kind, but only the TI prefix has room for an address; the others load back
    // with 0.
    source.prefix_address = 0x00200000;
    // The values follow the member order: bcdDevice, idProduct, idVendor, bcdDFU, bLength. All
    // differ from the defaults, so a field that was not stored would be noticed.
    const suffix_fields fields{0x0203, 0x0001, 0x1209, 0x0100, 16};
    source.bcdDevice = fields.bcdDevice;
    source.idProduct = fields.idProduct;
    source.idVendor = fields.idVendor;
    source.bcdDFU = fields.bcdDFU;

    EXPECT_EQ(exit_status_of([&] { dfu_store_file(ctx_, source, true, true); }), completed);
    EXPECT_EQ(read_file_bytes(source.path), with_suffix(concat(param.prefix, payload), fields));

    firmware_file loaded;
    loaded.path = source.path;
    // For prefix_none the load forbids a prefix, which proves that none was written; the other
    // kinds require one.
    EXPECT_EQ(load_path(loaded, suffix_required,
                        param.kind == prefix_none ? prefix_forbidden : prefix_required),
              completed);
    EXPECT_EQ(loaded.suffix_length, 16);
    EXPECT_EQ(loaded.prefix_length, static_cast<int32_t>(param.prefix.size()));
    EXPECT_EQ(loaded.prefix_kind, param.kind);
    EXPECT_EQ(loaded.prefix_address, param.address);
    EXPECT_EQ(loaded.bcdDevice, fields.bcdDevice);
    EXPECT_EQ(loaded.idProduct, fields.idProduct);
    EXPECT_EQ(loaded.idVendor, fields.idVendor);
    EXPECT_EQ(loaded.bcdDFU, fields.bcdDFU);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StoreRoundTripTest,
    testing::Values(round_trip_case{prefix_none, {}, 0},
                    round_trip_case{prefix_ti_stellaris, ti_stellaris_prefix(0x00, 0x08, 1000),
                                    0x00200000},
                    // 1000 bytes round up to 2 blocks of 512.
                    round_trip_case{prefix_nxp_lpc, nxp_lpc_prefix(0x1A, 0x3F, 2), 0}));

// The loaded file has 8 + 64 + 16 = 88 bytes, and with both flags off only the 64 in the middle
// are written. Storing this way removes an existing prefix and suffix.
TEST_F(FirmwareFileTest, StoreWithoutFlagsWritesOnlyThePayload) {
    const bytes payload = raw_image(64);
    firmware_file file;
    ASSERT_EQ(load(file, with_suffix(concat(ti_stellaris_prefix(0, 8, 64), payload)),
                   suffix_required, prefix_required),
              completed);
    file.path = path_for("payload.bin");

    dfu_store_file(ctx_, file, false, false);

    EXPECT_EQ(read_file_bytes(file.path), payload);
}

// The directory in the path does not exist, so the output file cannot be created; 73 is
// EX_CANTCREAT. The test needs a capture of its own because the store does not go through
// load_path.
TEST_F(FirmwareFileTest, StoreToUnwritablePathEndsWithStatus73) {
    firmware_file file;
    ASSERT_EQ(load(file, with_suffix(raw_image(64)), suffix_required, prefix_optional), completed);
    file.path = path_for("missing-directory/out.dfu");
    const output_capture capture;

    EXPECT_EQ(exit_status_of([&] { dfu_store_file(ctx_, file, true, false); }), 73);

    EXPECT_EQ(capture.stderr_text(), "No such file or directory: Could not open file " +
                                         std::string(file.path) + " for writing\n");
}

// Returns what show_suffix_and_prefix prints for the file, using a separate default context so
// that a test's verbose setting has no influence.
std::string shown(const firmware_file& file) {
    core_context ctx;
    const output_capture capture;
    show_suffix_and_prefix(ctx, file);
    return capture.stdout_text();
}

TEST_F(FirmwareFileTest, ShowDescribesNxpPrefixAndSuffix) {
    firmware_file file;
    ASSERT_EQ(load(file, with_suffix(concat(nxp_lpc_prefix(0x1A, 0x3F, 2), raw_image(1024))),
                   suffix_required, prefix_required),
              completed);
    // Replaces the loaded CRC with a fixed value, so the expected text need not depend on the
    // image. It also shows that the field is printed as it stands, padded to eight digits.
    file.dwCRC = 0x0BADF00D;
    const std::string path = file.path;

    EXPECT_EQ(shown(file),
              "The file " + path +
                  " contains a NXP unencrypted LPC DFU prefix with the following properties:\n"
                  "Size:\t    1 kiB\n"
                  "The file " +
                  path +
                  " contains a DFU suffix with the following properties:\n"
                  "BCD device:\t0x2200\n"
                  "Product ID:\t0xDF11\n"
                  "Vendor ID:\t0x0483\n"
                  "BCD DFU:\t0x011A\n"
                  "Length:\t\t16\n"
                  "CRC:\t\t0x0BADF00D\n");
}

// The second half uses an image with neither prefix nor suffix, for which nothing may be printed,
// not even the file name.
TEST_F(FirmwareFileTest, ShowDescribesTiPrefixAndNothingForRawImage) {
    firmware_file ti;
    ASSERT_EQ(load(ti, concat(ti_stellaris_prefix(0x00, 0x08, 1024), raw_image(1024)),
                   suffix_forbidden, prefix_required),
              completed);
    EXPECT_EQ(shown(ti), "The file " + std::string(ti.path) +
                             " contains a TI Stellaris DFU prefix with the following "
                             "properties:\nAddress:\t0x00200000\n");

    firmware_file raw;
    ASSERT_EQ(load(raw, raw_image(100), suffix_forbidden, prefix_forbidden), completed);
    EXPECT_EQ(shown(raw), "");
}

// The recognised prefixes are 8 and 16 bytes long; 4 is neither, so the text can only say that the
// prefix is unknown. No file is read, and the path is used just for the message.
TEST(ShowSuffixAndPrefix, OtherPrefixLengthIsUnknown) {
    firmware_file file;
    file.path = "odd.bin";
    file.prefix_length = 4;
    EXPECT_EQ(shown(file), "The file odd.bin contains an unknown prefix\n");
}

// Writes each content in two calls and passes the first result on as the start of the second,
// which must give the same CRC as one pass over all the bytes. The chain starts at 0xFFFFFFFF,
// which is also the result for empty content.
TEST(DfuFileWriteCrc, AdvancesComplementOfCrc32AndWritesBuffer) {
    const bytes check_string{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const bytes pattern = raw_image(5000);
    core_context ctx;
    for (const bytes& content : {bytes{}, check_string, pattern}) {
        FILE* const sink = std::tmpfile();
        const int fd = fileno(sink);
        // For nine bytes the halves are 4 and 5; the second call takes the remainder, so an odd
        // size loses nothing.
        const int half = static_cast<int>(content.size() / 2);
        const uint32_t first = dfu_file_write_crc(ctx, fd, 0xFFFFFFFF, content.data(), half);
        const uint32_t crc = dfu_file_write_crc(ctx, fd, first, content.data() + half,
                                                static_cast<int>(content.size()) - half);
        EXPECT_EQ(crc, stored_crc_of(content.data(), content.size()));
        // The position at the end equals the file size, so this checks that both calls really
        // wrote their bytes.
        EXPECT_EQ(lseek(fd, 0, SEEK_END), static_cast<off_t>(content.size()));
        std::fclose(sink);
    }
    // 0xCBF43926 is the well-known CRC-32 check value of "123456789". It ties the helper used
    // above to a fixed number, so the two sides cannot agree on a wrong result.
    EXPECT_EQ(stored_crc_of(check_string.data(), check_string.size()), ~0xCBF43926u);
}

// An invalid descriptor and one opened only for reading both fail with "Bad file descriptor". The
// message names the descriptor number, so the expected text is built separately for each.
TEST(DfuFileWriteCrc, FailedWriteEndsWithStatus74) {
    const int read_only = open("/dev/null", O_RDONLY);
    const bytes content = raw_image(4);
    core_context ctx;
    for (const int fd : {-1, read_only}) {
        const output_capture capture;
        EXPECT_EQ(exit_status_of([&] { dfu_file_write_crc(ctx, fd, 0, content.data(), 4); }), 74);
        EXPECT_EQ(capture.stderr_text(), "Bad file descriptor: Could not write 4 bytes to file " +
                                             std::to_string(fd) + "\n");
    }
    close(read_only);
}

} // namespace
