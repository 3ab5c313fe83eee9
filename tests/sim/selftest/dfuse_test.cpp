// SPDX-License-Identifier: MIT
#include "sim/dfuse_device.h"
#include "sim/selftest/raw_usb.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstring>
#include <numeric>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace sim::raw {
namespace {

using ::testing::ElementsAre;

// Tests a simulated boot loader that adds addressed memory to DFU: wValue 0 carries commands such
// as set address and erase, and wValue 2 and up carries data. A DNLOAD is only taken in at first;
// GETSTATUS then answers busy, and a later one gives the outcome, which the tests compare as whole
// status_reply values. Commands and blocks share the device's address pointer, with block n at
// pointer + (n - 2) * 2048. Flash must be erased before it is programmed, and an upload after a
// command needs an ABORT first, so the order of the calls matters.
constexpr uint32_t flash_start = 0x08000000;
// 256 pages of 2 KiB, so the flash ends just below 0x08080000.
constexpr uint32_t flash_size = 512 * 1024;
// The start of a page 16 KiB before the end of the flash, well away from the first page, which the
// round trip test expects to stay untouched.
constexpr uint32_t flag_page = 0x0807C000;
constexpr uint32_t option_bytes_start = 0x1FFFF800;
// This region is 2 KiB long and ends exactly where the option bytes begin, so an upload has to
// stop at the region's end and not at the first unmapped address.
constexpr uint32_t system_memory_start = 0x1FFFF000;
// Equal to both the transfer size and the flash page size, so erasing one page makes room for
// exactly one aligned block.
constexpr uint16_t block_size = 2048;

// Compared and printed as a whole by the operators below, so a matcher can check a sequence of
// answers at once, including the poll timeout and the transfer's result.
struct status_reply {
    int result;
    dfu_status status;
    uint32_t poll_timeout_ms;
    dfu_state state;
};

bool operator==(const status_reply& a, const status_reply& b) {
    return a.result == b.result && a.status == b.status && a.poll_timeout_ms == b.poll_timeout_ms &&
           a.state == b.state;
}

std::ostream& operator<<(std::ostream& out, const status_reply& r) {
    return out << "{result " << r.result << ", status " << static_cast<int>(r.status) << ", poll "
               << r.poll_timeout_ms << ", state " << static_cast<int>(r.state) << "}";
}

// The answer while an operation runs. The result of 6 is the length of a full GETSTATUS reply.
status_reply busy(uint32_t poll_ms) {
    return {6, dfu_status::ok, poll_ms, dfu_state::dnbusy};
}
const status_reply dnload_idle{6, dfu_status::ok, 0, dfu_state::dnload_idle};
// The full reply to an operation that ended in dfuERROR. The transfer itself succeeded, so the
// result is still 6.
status_reply failed(dfu_status status) {
    return {6, status, 0, dfu_state::error};
}

// A command code followed by the address, low byte first: for code 0x21 and 0x0807C000 the bytes
// are 21 00 C0 07 08.
bytes with_address(uint8_t code, uint32_t address) {
    return {code, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 24)};
}
bytes set_address(uint32_t address) {
    return with_address(0x21, address);
}
// Has the same code as the mass erase below. The length tells them apart: five bytes erase one
// page, a single byte erases the whole flash.
bytes erase_page(uint32_t address) {
    return with_address(0x41, address);
}
const bytes mass_erase{0x41};
const bytes read_unprotect{0x92};

// Counts up from first and wraps at 256. A different first value makes two blocks distinguishable.
bytes payload(std::size_t length, uint8_t first = 1) {
    bytes data(length);
    std::iota(data.begin(), data.end(), first);
    return data;
}

// Takes an offset into the region, not a device address, so callers subtract flash_start. There is
// no bounds check: offset + length must not exceed the size of memory.
bytes slice(const bytes& memory, uint32_t offset, std::size_t length) {
    return bytes(memory.begin() + offset, memory.begin() + offset + length);
}

// Fast by default: no poll timeouts, so no test sleeps unless it means to.
dfuse_config fast_tolvekstation() {
    dfuse_config config = tolvekstation();
    config.erase_page_ms = 0;
    config.mass_erase_ms = 0;
    config.program_ms = 0;
    return config;
}

class DfuSe : public bench_test {
  protected:
    dfuse_device& plug(const dfuse_config& config = fast_tolvekstation()) {
        return bus.plug<dfuse_device>("1-1", config);
    }

    // Looks the device up by its IDs and not by address, so it can be called again after a
    // re-enumeration. A failed open is recorded and gives back an empty handle.
    handle claim() {
        handle h = open(0x0483, 0xdf11);
        EXPECT_TRUE(h);
        if (h) {
            EXPECT_EQ(libusb_claim_interface(h.get(), 0), LIBUSB_SUCCESS);
        }
        return h;
    }

    static int dnload(libusb_device_handle* h, uint16_t value, bytes data) {
        return control_out(h, 0x21, 1, value, 0, std::move(data));
    }
    static status_reply get_status(libusb_device_handle* h) {
        bytes reply;
        const int result = control_in(h, 0xa1, 3, 0, 0, 6, reply);
        // A failed transfer yields err_unknown and dfuERROR next to the libusb error. The request
        // limit test expects exactly this value once the device is gone.
        if (reply.size() < 6)
            return {result, dfu_status::err_unknown, 0, dfu_state::error};
        return {result, static_cast<dfu_status>(reply[0]),
                static_cast<uint32_t>(reply[1] | reply[2] << 8 | reply[3] << 16),
                static_cast<dfu_state>(reply[4])};
    }
    // ABORT takes the device from dnload_idle to dfuIDLE and leaves the address pointer as it was.
    static int abort_to_idle(libusb_device_handle* h) { return control_out(h, 0x21, 6, 0, 0); }
    static int clear_status(libusb_device_handle* h) { return control_out(h, 0x21, 4, 0, 0); }
    // Without the result pointer, a stalled upload can't be told from one that returned no data.
    static bytes upload(libusb_device_handle* h, uint16_t value, uint16_t length,
                        int* result = nullptr) {
        bytes reply;
        const int r = control_in(h, 0xa1, 2, value, 0, length, reply);
        if (result)
            *result = r;
        return reply;
    }

    // A command (wValue 0) or a data block (wValue >= 2) and the two status answers after it.
    static std::vector<status_reply> send(libusb_device_handle* h, uint16_t value, bytes data) {
        const auto length = static_cast<int>(data.size());
        EXPECT_EQ(dnload(h, value, std::move(data)), length);
        // Each GETSTATUS moves the device on: the first answers busy and the second gives the
        // outcome. With more than one busy answer configured, both are still busy and the caller
        // must poll again.
        const status_reply first = get_status(h);
        return {first, get_status(h)};
    }
    static std::vector<status_reply> command(libusb_device_handle* h, bytes data) {
        return send(h, 0, std::move(data));
    }
    // SET_ADDRESS, then back to dfuIDLE so an upload may follow.
    static void point_at(libusb_device_handle* h, uint32_t address) {
        // Expects a single busy answer without a timeout, so this helper does not suit a device
        // set to stay busy longer.
        EXPECT_THAT(command(h, set_address(address)), ElementsAre(busy(0), dnload_idle));
        EXPECT_EQ(abort_to_idle(h), 0);
    }
};

TEST_F(DfuSe, TolvekStationDescribesItselfAsTheBootLoader) {
    plug();
    const handle h = claim();
    // The rest of the test uses the handle directly, so it cannot go on without one.
    ASSERT_TRUE(h);

    libusb_device_descriptor device{};
    ASSERT_EQ(libusb_get_device_descriptor(libusb_get_device(h.get()), &device), 0);
    libusb_config_descriptor* raw_config = nullptr;
    ASSERT_EQ(libusb_get_active_config_descriptor(libusb_get_device(h.get()), &raw_config), 0);
    const config_ptr parsed(raw_config);
    ASSERT_EQ(parsed->bNumInterfaces, 1);
    const libusb_interface& dfu = parsed->interface[0];
    // One alternate setting for each memory region: flash, option bytes and system memory.
    ASSERT_EQ(dfu.num_altsetting, 3);

    EXPECT_EQ(device.idVendor, 0x0483);
    EXPECT_EQ(device.idProduct, 0xdf11);
    std::vector<std::string> names;
    for (int alt = 0; alt < 3; ++alt) {
        const libusb_interface_descriptor& d = dfu.altsetting[alt];
        EXPECT_EQ(d.bInterfaceClass, 0xfe);
        EXPECT_EQ(d.bInterfaceSubClass, 0x01);
        EXPECT_EQ(d.bInterfaceProtocol, 0x02);
        EXPECT_EQ(d.bAlternateSetting, alt);
        unsigned char name[256] = {};
        EXPECT_GT(libusb_get_string_descriptor_ascii(h.get(), d.iInterface, name, sizeof name), 0);
        names.emplace_back(reinterpret_cast<char*>(name));
    }
    EXPECT_THAT(names, ElementsAre("@Internal Flash  /0x08000000/256*002Kg",
                                   "@Option Bytes  /0x1FFFF800/01*016 e",
                                   "@System Memory /0x1FFFF000/01*002Ka"));
    unsigned char serial[64] = {};
    EXPECT_GT(
        libusb_get_string_descriptor_ascii(h.get(), device.iSerialNumber, serial, sizeof serial),
        0);
    EXPECT_STREQ(reinterpret_cast<char*>(serial), "TS0001");

    // The functional descriptor follows the last alternate setting, so libusb hands it over as
    // that setting's extra bytes.
    const libusb_interface_descriptor& last = dfu.altsetting[2];
    ASSERT_EQ(last.extra_length, 9);
    const unsigned char* functional = last.extra;
    EXPECT_EQ(functional[1], 0x21);
    EXPECT_EQ(functional[2], dfu_can_download | dfu_can_upload | dfu_will_detach);
    // Two-byte fields are stored low byte first: 0x00, 0x08 gives 2048, and 0x1a, 0x01 below gives
    // 0x011a.
    EXPECT_EQ(functional[5] | functional[6] << 8, 2048);
    EXPECT_EQ(functional[7] | functional[8] << 8, 0x011a);
    EXPECT_EQ(get_status(h.get()), (status_reply{6, dfu_status::ok, 0, dfu_state::dfu_idle}));
}

TEST_F(DfuSe, MemoryStartsWithThePatternAndTheFactoryOptionBytes) {
    dfuse_device& device = plug();

    // The flash starts filled with a pattern and not erased, which is why writing to it without an
    // erase fails.
    EXPECT_EQ(device.flash(), dfuse_pattern(flash_size));
    EXPECT_EQ(device.option_bytes(), (bytes{0xa5, 0x5a, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff,
                                            0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00}));
    EXPECT_EQ(device.region(system_memory_start).size(), 2048u);
    EXPECT_EQ(device.address_pointer(), flash_start);
}

TEST_F(DfuSe, SetAddressEraseWriteUploadRoundTrip) {
    dfuse_device& device = plug();
    const handle h = claim();
    const bytes image = payload(block_size, 7);

    EXPECT_THAT(command(h.get(), set_address(flag_page)), ElementsAre(busy(0), dnload_idle));
    // The address lies inside the page. The log below shows the page's start, so the device rounds
    // it down.
    EXPECT_THAT(command(h.get(), erase_page(flag_page + 0x10)), ElementsAre(busy(0), dnload_idle));
    EXPECT_THAT(send(h.get(), 2, image), ElementsAre(busy(0), dnload_idle));
    // Sets the address again and aborts, because the device is in dnload_idle after the write and
    // would not take an upload there.
    point_at(h.get(), flag_page);
    const bytes uploaded = upload(h.get(), 2, block_size);

    EXPECT_EQ(uploaded, image);
    EXPECT_EQ(slice(device.flash(), flag_page - flash_start, block_size), image);
    EXPECT_EQ(slice(device.flash(), 0, 64), slice(dfuse_pattern(64), 0, 64));
    EXPECT_EQ(device.address_pointer(), flag_page);
    // Only memory operations are logged. GETSTATUS and the ABORT inside point_at leave no entry.
    EXPECT_THAT(device.dfuse_log(), ElementsAre(dfuse_op{dfuse_op_kind::set_address, flag_page, 0},
                                                dfuse_op{dfuse_op_kind::erase_page, flag_page, 0},
                                                dfuse_op{dfuse_op_kind::write, flag_page, 2048},
                                                dfuse_op{dfuse_op_kind::set_address, flag_page, 0},
                                                dfuse_op{dfuse_op_kind::upload, flag_page, 2048}));
}

TEST_F(DfuSe, BlockNumberCountsTransferSizesFromThePointer) {
    dfuse_device& device = plug();
    const handle h = claim();

    command(h.get(), set_address(flash_start + 0x1000));
    command(h.get(), mass_erase);
    // Block 3 lands one transfer size past the pointer: 0x08001000 + (3 - 2) * 2048 = 0x08001800.
    // The step is 2048 even though the block holds only 16 bytes.
    EXPECT_THAT(send(h.get(), 3, payload(16)), ElementsAre(busy(0), dnload_idle));
    EXPECT_EQ(abort_to_idle(h.get()), 0);
    const bytes uploaded = upload(h.get(), 3, 16);

    EXPECT_EQ(slice(device.flash(), 0x1000 + block_size, 16), payload(16));
    EXPECT_EQ(uploaded, payload(16));
    // Entry 2, after the set address and the mass erase.
    EXPECT_EQ(device.dfuse_log()[2],
              (dfuse_op{dfuse_op_kind::write, flash_start + 0x1000 + block_size, 16}));
    // Writing and reading leave the pointer where it was; only the block number picks the place.
    EXPECT_EQ(device.address_pointer(), flash_start + 0x1000);
}

// An empty last_command means that a data block to block_address is the refused step. Otherwise
// last_command is, and block_address is not used.
struct refusal_case {
    const char* name;
    std::vector<bytes> commands; // sent first, each must succeed
    uint32_t block_address;      // of a 2048-byte data block at wValue 2; 0: a command
    bytes last_command;
    dfu_status expected;
};

void PrintTo(const refusal_case& c, std::ostream* out) {
    *out << c.name;
}

class DfuSeRefusal : public DfuSe, public ::testing::WithParamInterface<refusal_case> {};

// The written cell case starts one byte before the erased page, so a single unerased byte makes
// the device refuse the whole block. The case past the flash starts 1024 bytes before the end, so
// half of the block has no memory behind it, and its erase rules out unerased cells as the cause.
INSTANTIATE_TEST_SUITE_P(
    DfuSe, DfuSeRefusal,
    ::testing::Values(
        refusal_case{"programming_without_erase", {}, flash_start, {}, dfu_status::err_prog},
        refusal_case{"programming_a_written_cell",
                     {erase_page(flag_page), set_address(flag_page)},
                     flag_page - 1,
                     {},
                     dfu_status::err_prog},
        refusal_case{"writing_past_the_flash",
                     {erase_page(flash_start + flash_size - 1024)},
                     flash_start + flash_size - 1024,
                     {},
                     dfu_status::err_address},
        refusal_case{"writing_outside_memory", {}, 0x20000000, {}, dfu_status::err_address},
        refusal_case{"writing_system_memory", {}, system_memory_start, {}, dfu_status::err_address},
        refusal_case{
            "erasing_outside_memory", {}, 0, erase_page(0x20000000), dfu_status::err_address},
        refusal_case{
            "erasing_option_bytes", {}, 0, erase_page(option_bytes_start), dfu_status::err_address},
        refusal_case{"erasing_system_memory",
                     {},
                     0,
                     erase_page(system_memory_start),
                     dfu_status::err_address}),
    [](const auto& info) { return info.param.name; });

TEST_P(DfuSeRefusal, ReportsTheErrorAfterBusyAndChangesNothing) {
    dfuse_device& device = plug();
    const handle h = claim();
    for (const bytes& c : GetParam().commands)
        EXPECT_THAT(command(h.get(), c), ElementsAre(busy(0), dnload_idle));
    // Taken after the preparing commands, so that their erases do not count as changes made by the
    // refused step.
    const bytes before = device.flash();
    const bytes options_before = device.option_bytes();

    std::vector<status_reply> replies;
    if (GetParam().last_command.empty()) {
        // The address itself is accepted even where there is no memory. The error comes with the
        // data block.
        command(h.get(), set_address(GetParam().block_address));
        replies = send(h.get(), 2, payload(block_size));
    } else {
        replies = command(h.get(), GetParam().last_command);
    }

    EXPECT_THAT(replies, ElementsAre(busy(0), failed(GetParam().expected)));
    EXPECT_EQ(device.flash(), before);
    EXPECT_EQ(device.option_bytes(), options_before);
    // Refused operations are logged too, with their error status.
    EXPECT_EQ(device.dfuse_log().back().status, GetParam().expected);
    EXPECT_EQ(clear_status(h.get()), 0);
    EXPECT_EQ(get_status(h.get()).state, dfu_state::dfu_idle);
}

TEST_F(DfuSe, UnknownCommandsAndBadLengthsStallIntoError) {
    plug();
    const handle h = claim();

    // An unknown code, an address one byte short, a read unprotect with a byte too many, and an
    // erase of two bytes, which is neither the one-byte nor the five-byte form.
    for (const bytes& bad : {bytes{0x33}, bytes{0x21, 0, 0, 0}, bytes{0x92, 0}, bytes{0x41, 1}}) {
        EXPECT_EQ(dnload(h.get(), 0, bad), LIBUSB_ERROR_PIPE);
        EXPECT_EQ(get_status(h.get()), failed(dfu_status::err_stalledpkt));
        // Needed before the next round: in dfuERROR the device would refuse the DNLOAD whatever it
        // contained.
        EXPECT_EQ(clear_status(h.get()), 0);
    }
    // wValue 1 is neither a command nor a data block, so it stalls as well.
    EXPECT_EQ(dnload(h.get(), 1, payload(16)), LIBUSB_ERROR_PIPE);
}

TEST_F(DfuSe, MassEraseErasesTheFlashOnly) {
    dfuse_config config = fast_tolvekstation();
    // A value other than zero shows that the busy answer takes its timeout from this setting.
    config.mass_erase_ms = 7;
    dfuse_device& device = plug(config);
    const handle h = claim();

    EXPECT_THAT(command(h.get(), mass_erase), ElementsAre(busy(7), dnload_idle));

    EXPECT_EQ(device.flash(), bytes(flash_size, 0xff));
    EXPECT_EQ(device.option_bytes(), tolvekstation().regions[1].initial);
    EXPECT_EQ(device.region(system_memory_start), dfuse_pattern(2048));
    EXPECT_THAT(device.dfuse_log(), ElementsAre(dfuse_op{dfuse_op_kind::mass_erase, 0, 0}));
}

TEST_F(DfuSe, OptionBytesAreWrittenWithoutErase) {
    dfuse_device& device = plug();
    const handle h = claim();

    command(h.get(), set_address(option_bytes_start));
    // Goes through without an erase. The 16 bytes fill the whole region, and an erase command for
    // it would be refused.
    EXPECT_THAT(send(h.get(), 2, payload(16)), ElementsAre(busy(0), dnload_idle));

    EXPECT_EQ(device.option_bytes(), payload(16));
}

TEST_F(DfuSe, BusyAnswersReportEachOperationsPollTimeoutAndCountEarlyPolls) {
    dfuse_config config = tolvekstation();
    config.erase_page_ms = 300;
    config.mass_erase_ms = 500;
    config.program_ms = 200;
    dfuse_device& device = plug(config);
    const handle h = claim();

    // Polled at once (well within the timeouts): each non-zero one makes its next GETSTATUS early.
    EXPECT_THAT(command(h.get(), set_address(flash_start)), ElementsAre(busy(0), dnload_idle));
    EXPECT_THAT(command(h.get(), erase_page(flash_start)), ElementsAre(busy(300), dnload_idle));
    EXPECT_THAT(command(h.get(), mass_erase), ElementsAre(busy(500), dnload_idle));
    EXPECT_THAT(send(h.get(), 2, payload(64)), ElementsAre(busy(200), dnload_idle));
    // Set address reports a timeout of 0, so only the polls after the page erase, the mass erase
    // and the write come early.
    EXPECT_EQ(device.early_polls(), 3u);

    // Polled after the timeout: not early.
    EXPECT_EQ(dnload(h.get(), 3, payload(64)), 64);
    EXPECT_EQ(get_status(h.get()), busy(200));
    // Sleeps 10 ms longer than the reported 200 ms. Less than the timeout would count as a fourth
    // early poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(210));
    EXPECT_EQ(get_status(h.get()), dnload_idle);

    EXPECT_EQ(device.early_polls(), 3u);
    // The sum is 1200 ms. Set address adds nothing, the second write counts like the first, and
    // the leading 0u makes the sum unsigned.
    EXPECT_EQ(device.busy_ms_reported(), 0u + 300 + 500 + 200 + 200);
}

TEST_F(DfuSe, AnOperationCanStayBusyForSeveralAnswers) {
    dfuse_config config = fast_tolvekstation();
    config.erase_page_ms = 4;
    config.busy_answers = 3;
    dfuse_device& device = plug(config);
    const handle h = claim();

    // The five bytes are the command code and the four address bytes.
    EXPECT_EQ(dnload(h.get(), 0, erase_page(flash_start)), 5);
    std::vector<status_reply> replies;
    for (int i = 0; i < 4; ++i)
        replies.push_back(get_status(h.get()));

    EXPECT_THAT(replies, ElementsAre(busy(4), busy(4), busy(4), dnload_idle));
    // Each of the three busy answers reports 4 ms, and each one counts.
    EXPECT_EQ(device.busy_ms_reported(), 12u);
}

TEST_F(DfuSe, BusyTimeoutsCanVaryFromOneAnswerToTheNext) {
    dfuse_config config = fast_tolvekstation();
    config.busy_answers = 2;
    // Used up one per busy answer across operations: the erase takes 0 and 9, and set address
    // takes 3. After that the list is empty and the operation's own timeout of 0 applies.
    config.busy_timeouts_ms = {0, 9, 3};
    dfuse_device& device = plug(config);
    const handle h = claim();

    EXPECT_EQ(dnload(h.get(), 0, erase_page(flash_start)), 5);
    std::vector<status_reply> replies;
    for (int i = 0; i < 3; ++i)
        replies.push_back(get_status(h.get()));
    // Two busy answers are configured, so both polls inside command still see busy, and the
    // outcome takes the extra poll below.
    EXPECT_THAT(command(h.get(), set_address(flash_start)), ElementsAre(busy(3), busy(0)));
    replies.push_back(get_status(h.get()));

    EXPECT_THAT(replies, ElementsAre(busy(0), busy(9), dnload_idle, dnload_idle));
    EXPECT_EQ(device.busy_ms_reported(), 12u);
}

TEST_F(DfuSe, AnOperationCanBeDoneWithItsLastBusyAnswer) {
    dfuse_config config = fast_tolvekstation();
    // The last busy answer already completes the operation, so the next DNLOAD is accepted without
    // polling for dnload_idle first.
    config.done_after_busy_answers = true;
    config.failing_data_block = 2;
    dfuse_device& device = plug(config);
    const handle h = claim();
    command(h.get(), mass_erase);
    command(h.get(), set_address(flash_start));

    EXPECT_EQ(dnload(h.get(), 2, payload(block_size)), block_size);
    EXPECT_EQ(get_status(h.get()), busy(0));
    EXPECT_EQ(dnload(h.get(), 3, payload(block_size)), block_size) << "taken at once";
    EXPECT_EQ(get_status(h.get()), busy(0));
    // The failing second block still reports its error after the busy answer, so finishing early
    // does not hide a failure.
    EXPECT_EQ(get_status(h.get()), failed(dfu_status::err_write));

    EXPECT_EQ(slice(device.flash(), 0, block_size), payload(block_size));
}

TEST_F(DfuSe, ACorruptedDataBlockIsStoredWithOneByteChangedAndReportsSuccess) {
    dfuse_config config = fast_tolvekstation();
    // Blocks are counted from one in the order they arrive, so the second is the one sent with
    // wValue 3.
    config.corrupted_data_block = 2;
    config.corrupted_byte_offset = 100;
    dfuse_device& device = plug(config);
    const handle h = claim();
    command(h.get(), mass_erase);
    command(h.get(), set_address(flash_start));

    EXPECT_THAT(send(h.get(), 2, payload(block_size)), ElementsAre(busy(0), dnload_idle));
    EXPECT_THAT(send(h.get(), 3, payload(block_size)), ElementsAre(busy(0), dnload_idle));
    EXPECT_THAT(send(h.get(), 4, payload(block_size)), ElementsAre(busy(0), dnload_idle));

    bytes corrupted = payload(block_size);
    // Flips all bits of one byte: payload byte 100 is 0x65 and becomes 0x9A. Comparing whole
    // blocks proves that nothing else changed.
    corrupted[100] ^= 0xff;
    EXPECT_EQ(slice(device.flash(), 0, block_size), payload(block_size));
    EXPECT_EQ(slice(device.flash(), block_size, block_size), corrupted);
    EXPECT_EQ(slice(device.flash(), 2 * block_size, block_size), payload(block_size));
    // Entry 3, after the mass erase, the set address and the first write. It carries no error, so
    // only reading the data back reveals the damage.
    EXPECT_EQ(device.dfuse_log()[3],
              (dfuse_op{dfuse_op_kind::write, flash_start + block_size, block_size}));
}

TEST_F(DfuSe, UploadsTouchingAReadProtectedRangeStall) {
    dfuse_config config = fast_tolvekstation();
    // With the pointer at flash offset 2048, block 2 covers 2048 to 4095 and block 3 covers 4096
    // to 6143. Block 4 starts at 6144, right on the protected bytes.
    config.read_protected = {{flash_start + 3 * block_size, 16}};
    dfuse_device& device = plug(config);
    const handle h = claim();
    point_at(h.get(), flash_start + block_size);

    EXPECT_EQ(upload(h.get(), 2, block_size),
              slice(dfuse_pattern(flash_size), block_size, block_size));
    int result = 0;
    upload(h.get(), 3, block_size, &result);
    EXPECT_EQ(result, block_size) << "the block just before the range";
    upload(h.get(), 4, block_size, &result);

    EXPECT_EQ(result, LIBUSB_ERROR_PIPE);
    EXPECT_EQ(get_status(h.get()), failed(dfu_status::err_vendor));
    EXPECT_EQ(
        device.dfuse_log().back(),
        (dfuse_op{dfuse_op_kind::upload, flash_start + 3 * block_size, 0, dfu_status::err_vendor}));
    // point_at sends a command, which the device would refuse while in dfuERROR.
    EXPECT_EQ(clear_status(h.get()), 0);
    point_at(h.get(), flash_start + 3 * block_size + 16);
    EXPECT_EQ(upload(h.get(), 2, 64).size(), 64u) << "right after the range";
}

TEST_F(DfuSe, UploadReadsReadableMemoryEndingShortAtTheRegionsEnd) {
    dfuse_device& device = plug();
    const handle h = claim();

    // An upload with wValue 0 reads no memory but returns the list of supported command codes.
    EXPECT_EQ(upload(h.get(), 0, block_size), (bytes{0x00, 0x21, 0x41, 0x92}));
    point_at(h.get(), option_bytes_start);
    // 2048 bytes are asked for and the 16 of the region arrive. That short answer puts the device
    // back in dfuIDLE, so the next point_at needs no ABORT before it.
    EXPECT_EQ(upload(h.get(), 2, block_size), device.option_bytes());
    EXPECT_EQ(get_status(h.get()).state, dfu_state::dfu_idle);
    // 1024 bytes are left in the region. The option bytes follow directly, yet the upload does not
    // run on into them.
    point_at(h.get(), system_memory_start + 1024);
    EXPECT_EQ(upload(h.get(), 2, block_size), slice(dfuse_pattern(2048), 1024, 1024));
    // 3000 bytes before the end gives one full block of 2048 and a short one of 952.
    point_at(h.get(), flash_start + flash_size - 3000);
    EXPECT_EQ(upload(h.get(), 2, block_size).size(), 2048u);
    EXPECT_EQ(upload(h.get(), 3, block_size).size(), 952u);

    point_at(h.get(), 0x20000000);
    int result = 0;
    upload(h.get(), 2, block_size, &result);
    EXPECT_EQ(result, LIBUSB_ERROR_PIPE);
    EXPECT_EQ(get_status(h.get()), failed(dfu_status::err_address));
}

// What the host sees after the leave request: the result of the DNLOAD, the result of the first
// GETSTATUS, and whether the device is still on the bus after that.
struct leave_case {
    const char* name;
    leave_effect effect;
    int dnload_result;
    int status_result;
    bool present_after;
};

void PrintTo(const leave_case& c, std::ostream* out) {
    *out << c.name;
}

class DfuSeLeave : public DfuSe, public ::testing::WithParamInterface<leave_case> {};

// In the leave_at_once case the DNLOAD still succeeds, and the loss first shows as
// LIBUSB_ERROR_NO_DEVICE at GETSTATUS.
INSTANTIATE_TEST_SUITE_P(DfuSe, DfuSeLeave,
                         ::testing::Values(leave_case{"stay", leave_effect::stay, 0, 6, true},
                                           leave_case{"leave_after_status",
                                                      leave_effect::leave_after_status, 0, 6,
                                                      false},
                                           leave_case{"leave_at_once", leave_effect::leave_at_once,
                                                      0, LIBUSB_ERROR_NO_DEVICE, false}),
                         [](const auto& info) { return info.param.name; });

TEST_P(DfuSeLeave, ZeroLengthDownloadAnswersManifestThenLeavesAsConfigured) {
    dfuse_config config = fast_tolvekstation();
    config.on_leave = GetParam().effect;
    dfuse_device& device = plug(config);
    const handle h = claim();
    command(h.get(), set_address(flash_start));

    EXPECT_EQ(dnload(h.get(), 2, {}), GetParam().dnload_result);
    const status_reply manifest = get_status(h.get());

    EXPECT_EQ(manifest.result, GetParam().status_result);
    // The status and state carry meaning only if the device answered in full. A vanished device
    // leaves the stand-by values in them.
    if (manifest.result == 6) {
        EXPECT_EQ(manifest.status, dfu_status::ok);
        EXPECT_EQ(manifest.state, dfu_state::manifest);
    }
    EXPECT_EQ(device.present(), GetParam().present_after);
    EXPECT_EQ(list().size(), GetParam().present_after ? 1u : 0u);
    // A second poll tells the cases apart: a device that stays remains in manifest, and one that
    // left after the first status no longer answers.
    const status_reply later = get_status(h.get());
    if (GetParam().present_after) {
        EXPECT_EQ(later.state, dfu_state::manifest);
    } else {
        EXPECT_EQ(later.result, LIBUSB_ERROR_NO_DEVICE);
    }
    // The log can still be read through the device object after the device has left the bus.
    EXPECT_EQ(device.dfuse_log().back(), (dfuse_op{dfuse_op_kind::leave, flash_start, 0}));
}

TEST_F(DfuSe, ADeviceStuckRebootingAnswersBusyAfterTheLeaveRequest) {
    dfuse_config config = fast_tolvekstation();
    config.on_leave = leave_effect::stay_busy;
    dfuse_device& device = plug(config);
    const handle h = claim();

    EXPECT_EQ(dnload(h.get(), 2, {}), 0);

    // The leave request gives dnbusy here, not manifest, and polling does not end it although the
    // device is still on the bus.
    EXPECT_EQ(get_status(h.get()).state, dfu_state::dnbusy);
    EXPECT_EQ(get_status(h.get()).state, dfu_state::dnbusy);
    EXPECT_TRUE(device.present());
}

TEST_F(DfuSe, ARefusedAlternateSettingCannotBeSelected) {
    dfuse_device& device = plug();
    device.refuse_alternate_setting(1);
    const handle h = claim();

    EXPECT_EQ(libusb_set_interface_alt_setting(h.get(), 0, 2), LIBUSB_SUCCESS);
    EXPECT_EQ(libusb_set_interface_alt_setting(h.get(), 0, 1), LIBUSB_ERROR_OTHER);
    // The refused request leaves the earlier selection of 2 in place.
    EXPECT_EQ(device.alternate_setting(0), 2);
}

TEST_F(DfuSe, LeaveRequestIsTakenInDfuIdleToo) {
    plug();
    const handle h = claim();

    // No command comes first, so the device is in dfuIDLE and not dnload_idle. Empty data with
    // wValue 0 is taken as a leave request, not as an empty command.
    EXPECT_EQ(dnload(h.get(), 0, {}), 0);
    EXPECT_EQ(get_status(h.get()).state, dfu_state::manifest);
}

TEST_F(DfuSe, FailingTheNthDataBlockProgramsNothingOfIt) {
    dfuse_config config = fast_tolvekstation();
    config.failing_data_block = 2;
    config.failing_data_status = dfu_status::err_verify;
    dfuse_device& device = plug(config);
    const handle h = claim();
    command(h.get(), mass_erase);
    command(h.get(), set_address(flash_start));

    EXPECT_THAT(send(h.get(), 2, payload(block_size)), ElementsAre(busy(0), dnload_idle));
    EXPECT_THAT(send(h.get(), 3, payload(block_size)),
                ElementsAre(busy(0), failed(dfu_status::err_verify)));
    EXPECT_EQ(clear_status(h.get()), 0);
    // Clearing the error keeps the address pointer, so block 4 lands at offset 4096 and the failed
    // block's place stays erased between its neighbours.
    EXPECT_THAT(send(h.get(), 4, payload(block_size)), ElementsAre(busy(0), dnload_idle));

    EXPECT_EQ(slice(device.flash(), 0, block_size), payload(block_size));
    EXPECT_EQ(slice(device.flash(), block_size, block_size), bytes(block_size, 0xff));
    EXPECT_EQ(slice(device.flash(), 2 * block_size, block_size), payload(block_size));
    // The failed block is counted as well.
    EXPECT_EQ(device.data_blocks(), 3u);
}

TEST_F(DfuSe, FailingAnEraseReportsErrErase) {
    dfuse_config config = fast_tolvekstation();
    // Counts page erases from one, so the first goes through and the second fails whatever its
    // address.
    config.failing_erase_page = 2;
    dfuse_device& device = plug(config);
    const handle h = claim();

    EXPECT_THAT(command(h.get(), erase_page(flash_start)), ElementsAre(busy(0), dnload_idle));
    EXPECT_THAT(command(h.get(), erase_page(flag_page)),
                ElementsAre(busy(0), failed(dfu_status::err_erase)));

    EXPECT_EQ(slice(device.flash(), 0, 4), bytes(4, 0xff));
    // The failed erase leaves the page with its original pattern.
    EXPECT_EQ(slice(device.flash(), flag_page - flash_start, 4),
              slice(dfuse_pattern(flash_size), flag_page - flash_start, 4));
}

TEST_F(DfuSe, LeavingTheBusAfterTheNthDataBlockStoresItFirst) {
    dfuse_config config = fast_tolvekstation();
    config.leave_after_data_block = 2;
    dfuse_device& device = plug(config);
    const handle h = claim();
    command(h.get(), mass_erase);
    command(h.get(), set_address(flash_start));

    EXPECT_THAT(send(h.get(), 2, payload(block_size)), ElementsAre(busy(0), dnload_idle));
    // The transfer reports its full length although the device is gone right after it. Starting
    // the payload at 9 keeps this block distinct from the first.
    EXPECT_EQ(dnload(h.get(), 3, payload(block_size, 9)), block_size);

    EXPECT_FALSE(device.present());
    EXPECT_EQ(get_status(h.get()).result, LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(slice(device.flash(), block_size, block_size), payload(block_size, 9));
}

TEST_F(DfuSe, ReadUnprotectErasesAndReenumerates) {
    dfuse_device& device = plug();
    const uint8_t address = device.address();
    const handle h = claim();

    EXPECT_EQ(dnload(h.get(), 0, read_unprotect), 1);
    // The busy answer still arrives on the old handle. By the time it returns, the flash is erased
    // and the device has a new address.
    EXPECT_EQ(get_status(h.get()).state, dfu_state::dnbusy);

    EXPECT_GT(device.address(), address);
    EXPECT_EQ(device.flash(), bytes(flash_size, 0xff));
    // The old handle is dead although the device is on the bus again, so the host has to open it
    // anew.
    EXPECT_EQ(get_status(h.get()).result, LIBUSB_ERROR_NO_DEVICE);
    const handle again = claim();
    EXPECT_EQ(get_status(again.get()).state, dfu_state::dfu_idle);
    EXPECT_EQ(device.dfuse_log().back(), (dfuse_op{dfuse_op_kind::read_unprotect, 0, 0}));
}

TEST_F(DfuSe, RequestLimitStopsAHostThatPollsABusyDeviceForEver) {
    dfuse_config config = fast_tolvekstation();
    config.busy_answers = UINT32_MAX;
    // The DNLOAD and the first five polls use up the six requests. The next poll goes over the
    // limit and finds no device.
    config.request_limit = 6;
    plug(config);
    const handle h = claim();

    EXPECT_EQ(dnload(h.get(), 0, mass_erase), 1);
    std::vector<status_reply> replies;
    for (int i = 0; i < 8; ++i)
        replies.push_back(get_status(h.get()));

    // The same values that get_status fills in when no reply arrives.
    const status_reply gone{LIBUSB_ERROR_NO_DEVICE, dfu_status::err_unknown, 0, dfu_state::error};
    EXPECT_THAT(replies,
                ElementsAre(busy(0), busy(0), busy(0), busy(0), busy(0), gone, gone, gone));
    EXPECT_THAT(bus.handler_failures(),
                ElementsAre("request limit of 6 exceeded: the host seems stuck in a loop"));
    // Tells the bench that the failure recorded above is intended here.
    bus_failures_expected = true;
}

} // namespace
} // namespace sim::raw
