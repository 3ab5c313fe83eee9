// SPDX-License-Identifier: MIT
// Engine calls against the simulated TolvekStation PRO boot loader that write DfuSe files of
// several images and elements, refuse corrupt ones, and read memory back with the DfuSe upload.
#include "engine/entry.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/engine_call.h"
#include "support/fake_clock.h"
#include "support/firmware_bytes.h"
#include "tolvekstation_fixture.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using sim::dfuse_op;
using sim::dfuse_op_kind;

// This address is FLASH_START plus FLASH_SIZE, so bank 2 begins right where the first 512 KiB bank
// ends and the two regions never overlap.
constexpr uint32_t BANK2_START = 0x08080000;
constexpr uint32_t OPTION_BYTES_START = 0x1FFFF800;
constexpr uint32_t SYSTEM_MEMORY_START = 0x1FFFF000;
constexpr uint32_t FLASH_SIZE = 512 * 1024;
// Fixed width of the name field. With a 6-byte signature, the setting, the 4-byte named flag, the
// total size and the count, the prefix of an image comes to 6 + 1 + 4 + 255 + 4 + 4 = 274 bytes,
// the number that the error texts and offsets below rely on.
constexpr size_t TARGET_NAME_SIZE = 255;

// DfuSe files, built from the format alone.

struct element {
    uint32_t address;
    bytes data;
};

// Describes one image so that a test can make a single header field disagree with the contents.
// The defaults give a consistent image, and a test sets just the field it wants to be wrong.
struct target {
    uint8_t alt_setting = 0;
    std::vector<element> elements;
    // A longer name is cut to 255 bytes and a shorter one padded with zeros by image_bytes. An
    // empty but present name still sets the named flag, unlike nullopt.
    std::optional<bytes> name;            // the start of the 255-byte field; none: unnamed
    // Signed, so that tests can store zero and negative counts. It changes the header field alone,
    // never the elements that follow it.
    std::optional<int32_t> element_count; // none: the number of elements
    uint32_t total_size = 0;              // printed only; 0: the size of the elements
    // Written without a terminator or padding. A replacement needs exactly six characters, or all
    // fields after it shift.
    std::string signature = "Target";
};

target image_for(uint8_t alt_setting, std::vector<element> elements) {
    target t;
    t.alt_setting = alt_setting;
    t.elements = std::move(elements);
    return t;
}

// Separate from element_bytes so that a test can append a header whose announced size exceeds the
// data behind it.
bytes element_header(uint32_t address, uint32_t size) {
    bytes header;
    append_le32(header, address);
    append_le32(header, size);
    return header;
}

// The header takes its size from the data, so an element built here is consistent with itself.
// Tests of wrong sizes patch the finished bytes or append a bare header.
bytes element_bytes(const element& e) {
    return concat(element_header(e.address, static_cast<uint32_t>(e.data.size())), e.data);
}

// Serialises the elements first, because the total size in the prefix counts their 8-byte headers
// as well as their data: one element of 16 bytes gives 24.
bytes image_bytes(const target& t) {
    bytes elements;
    for (const element& e : t.elements)
        elements = concat(std::move(elements), element_bytes(e));
    bytes prefix(t.signature.begin(), t.signature.end());
    prefix.push_back(t.alt_setting);
    // The flag is a 4-byte little-endian field, not a single byte. The name field behind it is
    // written in full even when the flag is 0.
    append_le32(prefix, t.name ? 1 : 0);
    bytes name = t.name.value_or(bytes{});
    // Forces the field to its fixed width in both directions. A name of exactly 255 bytes leaves
    // no NUL in it, which PrintsTargetNamesWithinTheirField depends on.
    name.resize(TARGET_NAME_SIZE, 0);
    prefix = concat(std::move(prefix), name);
    append_le32(prefix, t.total_size ? t.total_size : static_cast<uint32_t>(elements.size()));
    // The cast keeps the bit pattern, so a count of -1 is stored as 0xffffffff and a reader has to
    // take the field as signed to see it as negative.
    append_le32(prefix, static_cast<uint32_t>(
                            t.element_count.value_or(static_cast<int32_t>(t.elements.size()))));
    return concat(std::move(prefix), elements);
}

// Yields 11 bytes with the default signature: 5 + 1 + 4 + 1. The image count is whatever the
// caller passes and need not match the images appended afterwards, which lets tests announce an
// image that is cut short.
bytes file_prefix(uint8_t images, const std::string& signature = "DfuSe", uint8_t version = 1) {
    bytes prefix(signature.begin(), signature.end());
    prefix.push_back(version);
    append_le32(prefix, 0); // the image size, which nobody reads
    prefix.push_back(images);
    return prefix;
}

// Joins the file prefix and the images in the order given, without a suffix. The count is one
// byte, so more than 255 targets would not be represented.
bytes dfuse_payload(const std::vector<target>& targets) {
    bytes payload = file_prefix(static_cast<uint8_t>(targets.size()));
    for (const target& t : targets)
        payload = concat(std::move(payload), image_bytes(t));
    return payload;
}

// The suffix goes on last, over the finished payload, so a payload corrupted on purpose still sits
// in a file with a suffix of its own. The IDs match the 0483:df11 that the tests pass with -d, and
// 0x011a is the DfuSe version that the engine's message calls 1.1a.
bytes dfuse_file(const bytes& payload) {
    return with_suffix(payload, {0x2200, 0xdf11, 0x0483, 0x011a});
}

bytes text_bytes(const std::string& text) {
    return bytes(text.begin(), text.end());
}

// The caller must keep length within data.size(); nothing here checks it, and a larger value would
// run the iterator past the end.
bytes first_bytes(const bytes& data, size_t length) {
    return bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
}

// Requires offset + length to lie within the data, since the range is copied without a check.
bytes slice(const bytes& data, size_t offset, size_t length) {
    return bytes(data.begin() + static_cast<std::ptrdiff_t>(offset),
                 data.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// The simulated devices.

// A second erasable flash bank behind alternate setting 1, so that both images of a file can be
// written.
sim::dfuse_config two_bank_station() {
    sim::dfuse_config config = sim::tolvekstation();
    // Replaces the whole list of names, so alternate setting 1 means bank 2 here and not the
    // option bytes it stands for on the standard station.
    config.alternate_names = {"@Internal Flash  /0x08000000/256*002Kg",
                              "@Bank 2 /0x08080000/64*002Kg"};
    // Must describe the same memory as the names above: 256 pages of 2 KiB are FLASH_SIZE, and 64
    // pages match the 64*002Kg of bank 2. The engine plans by the names while the simulated memory
    // follows these regions.
    config.regions = {
        {FLASH_START, FLASH_SIZE, PAGE, true, true, true, {}},
        {BANK2_START, 64 * PAGE, PAGE, true, true, true, {}},
    };
    return config;
}

std::string hex(uint32_t value) {
    // Room for "0x", eight digits and the terminating NUL. The zero padding keeps the width
    // constant for any 32-bit value.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// This helper and the two after it build the step texts for both timeline and the expected lists,
// so the two sides can differ only in order or numbers, and a failed comparison prints readable
// steps.
std::string selection(uint32_t alt_setting) {
    return "alt " + std::to_string(alt_setting);
}

std::string erase(uint32_t address) {
    return "erase " + hex(address);
}

std::string write(uint32_t address, size_t length) {
    return "write " + hex(address) + " +" + std::to_string(length);
}

// Picks DFU_DNLOAD requests: type 0x21 is a class request from the host to an interface, and
// request 1 is the download. Downloads without data are left out because they carry neither a
// command nor memory contents.
bool is_dnload(const sim::log_entry& e) {
    return e.kind == sim::event_kind::control && e.setup.request_type == 0x21 &&
           e.setup.request == 1 && !e.data.empty();
}

// What the device was told to do to its memory, read off the wire in order: selections of an
// alternate setting, page erases, and data blocks at the address they land on.
std::vector<std::string> timeline(const sim::dfuse_device& device) {
    std::vector<std::string> steps;
    // Mirrors the device's address pointer as the SET_ADDRESS commands move it. Data blocks carry
    // just a number, so their address can be told only by replaying these commands in order.
    uint32_t pointer = 0;
    for (const sim::log_entry& e : device.log()) {
        if (e.kind == sim::event_kind::set_interface) {
            steps.push_back(selection(e.value));
        } else if (is_dnload(e) && e.setup.value == 0 && e.data.size() == 5) {
            // In DfuSe, block 0 carries commands. A 5-byte one is a command code with a
            // little-endian address: 0x21 moves the pointer and adds no step of its own, 0x41
            // erases the page at the address.
            if (e.data[0] == 0x21)
                pointer = le32_at(e.data, 1);
            else if (e.data[0] == 0x41)
                steps.push_back(erase(le32_at(e.data, 1)));
        } else if (is_dnload(e) && e.setup.value >= 2) {
            // Data blocks count from 2, so with the pointer at 0x08000000 block 2 lands there and
            // block 3 at 0x08000800. The factor PAGE holds only while the transfer size equals
            // PAGE; with another one the addresses would come out wrong.
            steps.push_back(write(pointer + (e.setup.value - 2u) * PAGE, e.data.size()));
        }
    }
    return steps;
}

std::vector<std::string> steps_starting(const std::vector<std::string>& steps,
                                        const std::string& prefix) {
    std::vector<std::string> picked;
    // Calling rfind with position 0 can match only at the start, which makes it a prefix test. The
    // order of the steps is kept.
    std::copy_if(steps.begin(), steps.end(), std::back_inserter(picked),
                 [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    return picked;
}

std::vector<std::string> concat_steps(std::vector<std::string> head,
                                      const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

struct upload_request {
    uint16_t block;
    uint16_t length;
    // EXPECT_EQ on vectors of requests needs this operator, and the PrintTo below lets a mismatch
    // show block and length instead of raw bytes.
    bool operator==(const upload_request& other) const {
        return block == other.block && length == other.length;
    }
};

void PrintTo(const upload_request& r, std::ostream* os) {
    *os << "{block " << r.block << ", " << r.length << " bytes}";
}

// Picks DFU_UPLOAD: type 0xa1 is a class request from an interface to the host, and request 2 the
// upload. The length is what the host asked for, not what came back; AShortBlockEndsTheUpload sees
// 100 here although the device returns 16 bytes.
std::vector<upload_request> upload_requests(const sim::dfuse_device& device) {
    std::vector<upload_request> requests;
    for (const sim::log_entry& e : device.control_requests())
        if (e.setup.request_type == 0xa1 && e.setup.request == 2)
            requests.push_back({e.setup.value, e.setup.length});
    return requests;
}

// A region after page-aligned elements were written into it: their pages erased, their data
// in place, the rest as before.
bytes after_writing(bytes region, uint32_t region_start, const std::vector<element>& elements) {
    // Each element is erased and copied before the next one is looked at, so an element that
    // shared a page with an earlier one would wipe it from the expected result. For such layouts
    // full_write is the right model.
    for (const element& e : elements) {
        const size_t offset = e.address - region_start;
        // Rounds the size up to whole pages: 3000 bytes become 4096 and 40 bytes become 2048,
        // while an empty element erases nothing. This counts the right pages only for an element
        // that starts on a page boundary.
        const size_t erased = (e.data.size() + PAGE - 1) / PAGE * PAGE;
        std::fill_n(region.begin() + static_cast<std::ptrdiff_t>(offset), erased, uint8_t{0xff});
        std::copy(e.data.begin(), e.data.end(),
                  region.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return region;
}

struct progress_report {
    uint64_t done;
    uint64_t total;
    bool operator==(const progress_report& other) const {
        return done == other.done && total == other.total;
    }
};

void PrintTo(const progress_report& r, std::ostream* os) {
    *os << "{" << r.done << " of " << r.total << "}";
}

// A global, because the engine takes a plain function as callback and the function has nowhere
// else to put its reports.
std::vector<progress_report> upload_reports;

void record_upload_report(const char* text, uint64_t done, uint64_t total) {
    // Compares the contents of the text, not the pointer, and drops the reports of other
    // activities, so a test sees the upload's own sequence.
    if (std::string(text) == "Upload")
        upload_reports.push_back({done, total});
}

// Records the upload's progress reports while it lives.
class recorded_upload_progress {
  public:
    recorded_upload_progress() {
        // Clears what an earlier test left behind before the callback is registered, so the first
        // entry belongs to the call under test.
        upload_reports.clear();
        register_progress_callback(record_upload_report);
    }
    // Unregisters so that later tests in the same process do not go on filling the list. The
    // reports themselves stay until the next recorder clears them.
    ~recorded_upload_progress() { register_progress_callback(nullptr); }
    // A copy's destructor would unregister the callback while the original still expects reports.
    recorded_upload_progress(const recorded_upload_progress&) = delete;
    recorded_upload_progress& operator=(const recorded_upload_progress&) = delete;
};

// Holds what the download and upload tests share. The two aliases after it give one class two
// suite names, so the tests can be filtered apart while using the same helpers.
class DfuSeEngineCall : public tolvekstation_fixture {
  protected:
    fake_clock clock;

    // A DfuSe file download without -a: every alternate setting of the device is a record.
    engine_call_output download(const bytes& payload, std::vector<std::string> extra = {}) {
        // The extra options go between the device selection and -D. The suffix is added here, so
        // callers pass the bare payload; a file without a suffix has to go through call_engine
        // directly.
        std::vector<std::string> arguments{"-d", "0483:df11"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back("-D");
        arguments.push_back(stored(dfuse_file(payload), "firmware.dfu"));
        return call_engine(arguments);
    }

    engine_call_output upload(std::vector<std::string> arguments, const std::string& path) {
        // Puts the device selection in front of the test's own options. The path is passed on
        // without creating the file, which matters because the engine refuses to write to one that
        // exists.
        arguments.insert(arguments.begin(), {"-d", "0483:df11"});
        arguments.push_back("-U");
        arguments.push_back(path);
        return call_engine(arguments);
    }
};

using DfuSeFile = DfuSeEngineCall;
using DfuSeUpload = DfuSeEngineCall;

// Covers the whole path of a file with two images: select, erase, write, then the same for the
// next image. Both the wire order and the final memory are checked, since either could be right
// while the other is wrong.
TEST_F(DfuSeFile, WritesEachImageAfterSelectingItsAlternateSetting) {
    sim::dfuse_device& device = plug(two_bank_station());
    const bytes flash_before = device.flash();
    const bytes bank2_before = device.region(BANK2_START);
    // The 3000 bytes reach into a second page, so the first element needs two erases and two
    // blocks of 2048 and 952 bytes. The second element leaves a gap of untouched pages in between.
    const std::vector<element> bank1{{FLASH_START, raw_image(3000)},
                                     {FLASH_START + 8 * PAGE, raw_image(40)}};
    const std::vector<element> bank2{{BANK2_START + PAGE, raw_image(100)}};

    const engine_call_output call =
        download(dfuse_payload({image_for(0, bank1), image_for(1, bank2)}));

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.out, "Multiple alternate interfaces for DfuSe file\n"));
    EXPECT_TRUE(contains(call.out, "File contains 2 DFU images\n"));
    EXPECT_TRUE(contains(call.out, "Setting Alternate Interface #1 ...\n"));
    EXPECT_TRUE(contains(call.out, "Done parsing DfuSe file\n"));
    EXPECT_EQ(call.err, "");
    // The snapshot taken before the call supplies the bytes no element covers, so a stray erase
    // elsewhere fails too. EXPECT_TRUE keeps a mismatch from printing half a megabyte of flash.
    EXPECT_TRUE(device.flash() == after_writing(flash_before, FLASH_START, bank1));
    EXPECT_TRUE(device.region(BANK2_START) == after_writing(bank2_before, BANK2_START, bank2));
    // Bank 1 has two elements, so both start pages are erased first, and each element then erases
    // its own pages again right before its blocks; FLASH_START therefore appears twice. The single
    // element of bank 2 shows just one erase. Nothing of image 2 may come before its selection, or
    // it would act on the wrong memory.
    const std::vector<std::string> expected{
        selection(0),
        erase(FLASH_START),
        erase(FLASH_START + 8 * PAGE),
        erase(FLASH_START),
        erase(FLASH_START + PAGE),
        write(FLASH_START, PAGE),
        write(FLASH_START + PAGE, 3000 - PAGE),
        erase(FLASH_START + 8 * PAGE),
        write(FLASH_START + 8 * PAGE, 40),
        selection(1),
        erase(BANK2_START + PAGE),
        write(BANK2_START + PAGE, 100),
    };
    std::vector<std::string> steps = timeline(device);
    // Guards front() and the erase below, which are undefined on an empty vector.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), selection(0)) << "claiming the interface";
    steps.erase(steps.begin());
    EXPECT_EQ(steps, expected);
}

TEST_F(DfuSeFile, AnAlternateSettingThatCannotBeSelectedEndsTheCall) {
    sim::dfuse_device& device = plug(two_bank_station());
    // Setting 0 stays selectable, so the call fails only when it gets to the second image.
    device.refuse_alternate_setting(1);
    const bytes bank2_before = device.region(BANK2_START);
    const std::vector<element> bank1{{FLASH_START, raw_image(100)}};
    const std::vector<element> bank2{{BANK2_START, raw_image(100)}};

    const engine_call_output call =
        download(dfuse_payload({image_for(0, bank1), image_for(1, bank2)}));

    EXPECT_EQ(call.result, 74);
    // The whole error text is compared, so a further message after the failed selection would also
    // fail the test.
    EXPECT_EQ(call.err, "Cannot set alternate interface: LIBUSB_ERROR_OTHER\n");
    EXPECT_TRUE(device.region(BANK2_START) == bank2_before);
}

// The start pages are erased before any element is written, from the last element on with
// reverse-erase; the elements are written in file order either way. The elements are not in
// address order, so neither order can come from sorting.
TEST_F(DfuSeFile, ErasesTheStartPagesOfAllElementsBeforeWritingThem) {
    const std::vector<element> elements{{FLASH_START + 4 * PAGE, raw_image(100)},
                                        {FLASH_START + PAGE, raw_image(200)},
                                        {FLASH_START + 12 * PAGE, raw_image(300)}};
    struct case_row {
        std::vector<std::string> options;
        // Holds indexes into elements rather than addresses: {2, 1, 0} means that the start page
        // of the last element in the file is erased first.
        std::vector<uint32_t> erase_order;
    };
    const case_row cases[] = {
        {{}, {0, 1, 2}},
        {{"-s", ":reverse-erase"}, {2, 1, 0}},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.options.empty() ? "standard order" : "reverse-erase");
        // Each row plugs in a device anew and takes its own snapshot, so the expected flash of the
        // second row does not build on the first.
        sim::dfuse_device& device = plug();
        const bytes flash_before = device.flash();

        const engine_call_output call =
            download(dfuse_payload({image_for(0, elements)}), row.options);

        ASSERT_EQ(call.result, 0) << call.err;
        std::vector<std::string> start_erases;
        for (const uint32_t e : row.erase_order)
            start_erases.push_back(erase(elements[e].address));
        // The selection made when claiming the interface and the image's own come first.
        const std::vector<std::string> steps = timeline(device);
        // The five steps are two selections and three start erases. The assertion comes first
        // because steps.begin() + 5 below is valid only if that many exist.
        ASSERT_GE(steps.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 5),
                  concat_steps({selection(0), selection(0)}, start_erases));
        // Filtering out the erases leaves the write order alone, which must be that of the file in
        // both rows.
        EXPECT_EQ(steps_starting(steps, "write"),
                  (std::vector<std::string>{write(elements[0].address, 100),
                                            write(elements[1].address, 200),
                                            write(elements[2].address, 300)}));
        // A DfuSe file is no TolvekStation image: no order erases the flag page, which no
        // element covers.
        EXPECT_EQ(std::count(steps.begin(), steps.end(), erase(FLAG_ADDRESS)), 0);
        EXPECT_TRUE(device.flash() == after_writing(flash_before, FLASH_START, elements));
    }
}

// Only alternate setting 0 is found with -a 0: the image for bank 2 is read past and the next
// image is found and written.
TEST_F(DfuSeFile, SkipsAnImageForAnAlternateSettingThatWasNotFound) {
    sim::dfuse_device& device = plug(two_bank_station());
    const bytes flash_before = device.flash();
    const bytes bank2_before = device.region(BANK2_START);
    const std::vector<element> bank1{{FLASH_START, raw_image(500)}};

    // The unwanted image comes first and has two elements, so the parser must step over 3000 and 9
    // data bytes with their headers to find the next image. One byte off, and the signature of the
    // image for setting 0 would not be found.
    const engine_call_output call = download(
        dfuse_payload(
            {image_for(1, {{BANK2_START, raw_image(3000)}, {BANK2_START + 4 * PAGE, raw_image(9)}}),
             image_for(0, bank1)}),
        {"-a", "0"});

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_EQ(call.err, "No alternate setting 1 (skipping elements)\n");
    // The address is BANK2_START + 4 * 2048, which shows that the second element of a skipped
    // image is still parsed.
    EXPECT_TRUE(contains(call.out, "Parsing element 2, address = 0x08082000, size = 9\n"));
    EXPECT_TRUE(contains(call.out, "Done parsing DfuSe file\n"));
    EXPECT_TRUE(device.region(BANK2_START) == bank2_before);
    EXPECT_TRUE(device.flash() == after_writing(flash_before, FLASH_START, bank1));
}

// Images are handled one after another, not merged by alternate setting, so the same setting is
// selected again for the second one.
TEST_F(DfuSeFile, TwoImagesForOneAlternateSettingAreBothWritten) {
    sim::dfuse_device& device = plug();
    const bytes flash_before = device.flash();
    const std::vector<element> first{{FLASH_START + 2 * PAGE, raw_image(10)}};
    const std::vector<element> second{{FLASH_START + 6 * PAGE, raw_image(20)}};

    const engine_call_output call =
        download(dfuse_payload({image_for(0, first), image_for(0, second)}));

    ASSERT_EQ(call.result, 0) << call.err;
    // The first selection comes from claiming the interface and the other two from the images.
    // Each image is erased and written completely before the next selection.
    const std::vector<std::string> expected{selection(0),
                                            selection(0),
                                            erase(first[0].address),
                                            write(first[0].address, 10),
                                            selection(0),
                                            erase(second[0].address),
                                            write(second[0].address, 20)};
    EXPECT_EQ(timeline(device), expected);
    // The joined list can go through after_writing because the elements lie in different pages, 2
    // and 6.
    std::vector<element> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_TRUE(device.flash() == after_writing(flash_before, FLASH_START, both));
}

// The smallest accepted payload, 293 bytes, with no image in it.
TEST_F(DfuSeFile, AFileWithoutImagesLeavesAllItsBytesOver) {
    sim::dfuse_device& device = plug();

    // The prefix takes 11 bytes, and 282 more make up the minimum of 293, which equals one file
    // prefix, one target prefix and one element header (11 + 274 + 8). With an image count of 0
    // none of the 282 bytes is parsed.
    const engine_call_output call = download(concat(file_prefix(0), raw_image(282)));

    // Leftover bytes bring a message but do not fail the call.
    EXPECT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.err, "282 bytes leftover\n")) << call.err;
    EXPECT_TRUE(contains(call.out, "File contains 0 DFU images\nDone parsing DfuSe file\n"))
        << call.out;
    EXPECT_TRUE(memory_untouched(device));
}

// An image without elements takes only its target prefix: the image behind it is read right
// after it and written.
TEST_F(DfuSeFile, AnImageWithoutElementsWritesNothing) {
    const std::vector<element> next{{FLASH_START + 3 * PAGE, raw_image(64)}};
    // Read as unsigned, -1 would be 4294967295 elements and the parser would run into the next
    // image. The minimum is the value that cannot be negated in 32 bits.
    for (const int32_t count : {0, -1, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(count);
        sim::dfuse_device& device = plug();
        target empty = image_for(0, {});
        empty.element_count = count;
        // Deliberately untrue, as the image holds no element bytes. If the parser skipped ahead by
        // this size, it would miss the second image, which starts directly behind the prefix.
        empty.total_size = 4096;

        const engine_call_output call = download(dfuse_payload({empty, image_for(0, next)}));

        ASSERT_EQ(call.result, 0) << call.err;
        // No leftover means that both images were consumed to the last byte, so the second one was
        // read from the right offset.
        EXPECT_FALSE(contains(call.err, "leftover")) << call.err;
        // The count must be printed with its sign, and image 2 must follow at once: any element
        // parsed in between would break up this text.
        EXPECT_TRUE(contains(call.out, "Image for alternate setting 0, (" + std::to_string(count) +
                                           " elements, total size = 4096)\nSetting Alternate "
                                           "Interface #0 ...\nParsing DFU image 2\n"))
            << call.out;
        EXPECT_EQ(steps_starting(timeline(device), "write"),
                  std::vector<std::string>{write(next[0].address, 64)});
    }
}

// The name is printed up to its first NUL and never beyond its 255 bytes; the total size after
// it is made of letters, so reading on would show in the text.
TEST_F(DfuSeFile, PrintsTargetNamesWithinTheirField) {
    struct case_row {
        std::optional<bytes> name;
        std::string line;
    };
    // Fills the field without a NUL, so only the field's width can end the printed text.
    const std::string full(TARGET_NAME_SIZE, 'N');
    const case_row cases[] = {
        {std::nullopt, "No target name\n"},
        {text_bytes("Internal Flash"), "Target name: Internal Flash\n"},
        {text_bytes(full), "Target name: " + full + "\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.line);
        plug();
        target named = image_for(0, {{FLASH_START, raw_image(16)}});
        named.name = row.name;
        // Stored right behind the name, these bytes are the letters ZZZZ. Printing past the field
        // would give the 255 letters N followed by them, and the line would no longer match.
        named.total_size = 0x5a5a5a5a;

        const engine_call_output call = download(dfuse_payload({named}));

        ASSERT_EQ(call.result, 0) << call.err;
        // The expected name line is tied to the text before and after it, so additional characters
        // at either end of the name fail the check.
        EXPECT_TRUE(contains(call.out,
                             "Parsing DFU image 1\n" + row.line + "Image for alternate setting 0"))
            << call.out;
    }
}

// A file the engine refuses leaves the device as it was: nothing erased, nothing written.
TEST_F(DfuSeFile, RefusesBadFilesBeforeTouchingTheDevice) {
    const bytes data16 = raw_image(16);
    const element valid{FLASH_START, data16};
    // Announces two elements but holds one, so image_bytes ends where the second header should
    // start. The rows append 4 bytes, or a header for 100 bytes with just 50 behind it, to choose
    // where the reader runs out.
    target two_elements = image_for(0, {valid});
    two_elements.element_count = 2;
    target misnamed = image_for(0, {valid});
    // Has the same length as the right signature, so the fields behind it stay in place and the
    // signature is the only thing wrong.
    misnamed.signature = "Tarbet";
    bytes one_byte_short = dfuse_payload({image_for(0, {valid})});
    // The offset is the 11-byte file prefix, the 274-byte target prefix and the 4-byte element
    // address, which leads to the low byte of the size. Changing 16 to 17 asks for one byte more
    // than the payload has.
    one_byte_short[11 + 274 + 4] = 17; // the element's size: one more than its data
    struct case_row {
        const char* what;
        bytes payload;
        std::vector<std::string> options;
        int32_t result;
        // Matched as part of the error output, so a row may leave out details such as the address.
        std::string message;
    };
    // Bad contents give 65, reads past the end of the payload 66, and pages or options that do not
    // fit the request 64. One empty element makes a 293-byte payload, so cutting it to 292 misses
    // the minimum by one. At 0xffffff00, 512 bytes end beyond 32 bits and are refused as wrapping,
    // while 256 bytes end exactly at 0xffffffff and get as far as the erase check.
    const case_row cases[] = {
        {"payload of 292 bytes",
         first_bytes(dfuse_payload({image_for(0, {{FLASH_START, {}}})}), 292),
         {},
         65,
         "File too small for a DfuSe file\n"},
        {"file signature",
         concat(file_prefix(1, "DfuSx"), image_bytes(image_for(0, {valid}))),
         {},
         65,
         "No valid DfuSe signature\n"},
        {"format version 2",
         concat(file_prefix(1, "DfuSe", 2), image_bytes(image_for(0, {valid}))),
         {},
         65,
         "DFU format revision 2 not supported\n"},
        {"target signature", dfuse_payload({misnamed}), {}, 65, "No valid target signature\n"},
        {"second target prefix past the end",
         concat(concat(file_prefix(2), image_bytes(image_for(0, {}))), bytes(8, 0)),
         {},
         66,
         "Corrupt DfuSe file: Cannot read 274 bytes from 8 bytes\n"},
        {"element header past the end",
         concat(concat(file_prefix(1), image_bytes(two_elements)), bytes(4, 0)),
         {},
         66,
         "Corrupt DfuSe file: Cannot read 8 bytes from 4 bytes\n"},
        {"second element's data past the end",
         concat(concat(concat(file_prefix(1), image_bytes(two_elements)),
                       element_header(FLASH_START + PAGE, 100)),
                bytes(50, 0)),
         {},
         66,
         "Corrupt DfuSe file: Cannot read 100 bytes from 50 bytes\n"},
        {"an element one byte longer than the payload",
         one_byte_short,
         {},
         66,
         "Corrupt DfuSe file: Cannot read 17 bytes from 16 bytes\n"},
        {"second element wraps past 0xffffffff",
         dfuse_payload({image_for(0, {valid, {0xffffff00, raw_image(512)}})}),
         {},
         65,
         "runs past the end of the address space"},
        {"element ending at 0xffffffff, which does not wrap",
         dfuse_payload({image_for(0, {{0xffffff00, raw_image(256)}})}),
         {},
         64,
         "Page at 0xffffff00 can not be erased\n"},
        {"element aimed at the option bytes, which cannot be erased",
         dfuse_payload({image_for(1, {{OPTION_BYTES_START, data16}})}),
         {},
         64,
         "Page at 0x1ffff800 can not be erased\n"},
        {"DfuSe file with an address",
         dfuse_payload({image_for(0, {valid})}),
         {"-s", "0x08000000"},
         64,
         "This is a DfuSe file, not meant for raw download\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_device& device = plug();
        const bytes flash_before = device.flash();
        const bytes option_bytes_before = device.option_bytes();

        const engine_call_output call = download(row.payload, row.options);

        EXPECT_EQ(call.result, row.result) << call.err;
        EXPECT_TRUE(contains(call.err, row.message)) << call.err;
        // Several rows put a valid element in front of the faulty one. They pass only if the whole
        // file is checked before the first erase, so a change that parses and writes element by
        // element fails here.
        EXPECT_TRUE(memory_untouched(device));
        EXPECT_TRUE(device.flash() == flash_before);
        // Checked separately because one row aims at the option bytes, which the flash comparison
        // does not cover.
        EXPECT_TRUE(device.option_bytes() == option_bytes_before);
    }
}

// What writing `elements` in full leaves in a region of `page`-byte pages: every page that an
// element touches erased once, before the first element is written into it, then every element
// in place. In either order a DfuSe file erases only the pages its elements cover: the
// TolvekStation's flag page too stays as it was unless an element covers it.
bytes full_write(bytes region, uint32_t region_start, uint32_t page,
                 const std::vector<element>& elements) {
    // Takes the first and the last byte address, both inclusive, and widens them to whole pages.
    // With 2 KiB pages, bytes 0xf00 to 0x1000 of a region give begin 0x800 and end 0x1800, so a
    // single byte in the next page erases that page as well.
    const auto erase_pages = [&](uint32_t first, uint32_t last) {
        const size_t begin = (first - region_start) / page * page;
        const size_t end = (last - region_start) / page * page + page;
        std::fill(region.begin() + static_cast<std::ptrdiff_t>(begin),
                  region.begin() + static_cast<std::ptrdiff_t>(end), uint8_t{0xff});
    };
    // All erasing is done before any copying, so elements that share a page do not wipe each
    // other. An empty element has to be left out: its last address would be the one before it, and
    // at offset 0x900 the page from 0x800 would be erased for nothing.
    for (const element& e : elements)
        if (!e.data.empty())
            erase_pages(e.address, e.address + static_cast<uint32_t>(e.data.size()) - 1);
    // Copies in file order, so where elements overlap the later one wins.
    for (const element& e : elements)
        std::copy(e.data.begin(), e.data.end(),
                  region.begin() + static_cast<std::ptrdiff_t>(e.address - region_start));
    return region;
}

// Elements that share a device page leave what writing them in full leaves, whatever the page
// size, the order and the modifiers: the first element written into a page erases it, no later
// one erases it again, and skip-unchanged leaves no element in place in a page that another
// element is written into. The device starts with the first element already in place, so that
// skip-unchanged finds it unchanged.
TEST_F(DfuSeFile, ElementsThatShareAPageLeaveWhatWritingThemInFullLeaves) {
    struct layout {
        const char* name;
        uint32_t page;
    };
    // Both layouts cover the same 512 KiB, as 256 pages of 2 KiB or 32 pages of 16 KiB. With the
    // larger pages, one device page spans several transfer blocks.
    const layout layouts[] = {{"@Internal Flash  /0x08000000/256*002Kg", PAGE},
                              {"@Internal Flash  /0x08000000/32*016Kg", 16384}};
    struct shape {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. The page size is
        // passed in so that each shape keeps its relation to the page boundaries in both layouts.
        std::vector<element> (*elements)(uint32_t page);
    };
    const shape shapes[] = {
        {"two in one page",
         [](uint32_t page) {
             // The second element starts in the middle of the page, behind the end of the first.
             // Erasing the page again for it would lose the first.
             return std::vector<element>{{FLASH_START + 2 * page, raw_image(0x100)},
                                         {FLASH_START + 2 * page + page / 2, raw_image(0x80)}};
         }},
        {"neither at its page's start, another page between",
         [](uint32_t page) {
             // The third element returns to the page of the first after another page was written.
             // Remembering just the page erased last would not do: page 2 would be erased again
             // and the first element lost.
             return std::vector<element>{{FLASH_START + 2 * page + 0x100, raw_image(0x100)},
                                         {FLASH_START + 5 * page, raw_image(0x40)},
                                         {FLASH_START + 2 * page + 0x300, raw_image(0x100)}};
         }},
        {"the first one byte into the page of the last",
         [](uint32_t page) {
             // The first element ends with one byte in page 2: with 2 KiB pages it covers 0xf00 to
             // 0x1000. That byte is lost if the last element erases page 2 again, so the pages an
             // element touches must be counted up to its last byte.
             return std::vector<element>{{FLASH_START + 2 * page - 0x100, raw_image(0x101)},
                                         {FLASH_START + 5 * page, raw_image(0x40)},
                                         {FLASH_START + 2 * page + 0x200, raw_image(0x40)}};
         }},
    };
    // Each entry starts with a colon or is empty, so it can be appended directly to the optional
    // :reverse-erase.
    const char* const modifier_sets[] = {"", ":verify", ":skip-unchanged",
                                         ":skip-unchanged:verify"};
    for (const layout& l : layouts) {
        for (const shape& sh : shapes) {
            for (const bool reverse : {false, true}) {
                for (const char* modifiers : modifier_sets) {
                    SCOPED_TRACE(std::string(l.name) + ", " + sh.what +
                                 (reverse ? ", reverse order" : ", standard order") + modifiers);
                    sim::dfuse_config config = sim::tolvekstation();
                    // The name and the page size have to change together. The engine erases by the
                    // layout in the name, the device by its region, and if they differed the
                    // expected pages would be wrong.
                    config.alternate_names[0] = l.name;
                    config.regions[0].page_size = l.page;
                    sim::dfuse_device& device = plug(config);
                    const std::vector<element> elements = sh.elements(l.page);
                    // Serves both as the flash the device starts with and as the base of the
                    // expected result, so the first element really is unchanged when
                    // skip-unchanged compares it.
                    const bytes prepared =
                        full_write(device.flash(), FLASH_START, l.page, {elements[0]});
                    device.set_flash(prepared);
                    const std::string options =
                        std::string(reverse ? ":reverse-erase" : "") + modifiers;
                    std::vector<std::string> arguments{"-a", "0"};
                    // Without modifiers -s is left out altogether, so the plain case does not
                    // depend on how an empty option string is treated.
                    if (!options.empty())
                        arguments.insert(arguments.end(), {"-s", options});

                    const engine_call_output call =
                        download(dfuse_payload({image_for(0, elements)}), arguments);

                    ASSERT_EQ(call.result, 0) << call.err;
                    // The same result is expected for all modifiers: they may change which pages
                    // are erased and when, but not what the flash holds at the end.
                    EXPECT_TRUE(device.flash() ==
                                full_write(prepared, FLASH_START, l.page, elements));
                }
            }
        }
    }
}

// An empty element writes nothing, also at the start of a segment, where its "last byte" would
// lie before the segment.
TEST_F(DfuSeFile, AnEmptyElementWritesNothing) {
    for (const char* options : {"", ":reverse-erase", ":skip-unchanged"}) {
        SCOPED_TRACE(options);
        sim::dfuse_device& device = plug();
        const bytes flash_before = device.flash();
        // The empty element sits at the very start of the flash, where address + size - 1 would be
        // 0x07ffffff. The element after it has to be written all the same.
        const std::vector<element> elements{{FLASH_START, {}}, {FLASH_START + PAGE, raw_image(64)}};
        std::vector<std::string> arguments{"-a", "0"};
        if (*options)
            arguments.insert(arguments.end(), {"-s", options});

        const engine_call_output call =
            download(dfuse_payload({image_for(0, elements)}), arguments);

        ASSERT_EQ(call.result, 0) << call.err;
        // The model erases no page for the empty element, so the first page must keep its old
        // contents and not just receive no data.
        EXPECT_TRUE(device.flash() == full_write(flash_before, FLASH_START, PAGE, elements));
    }
}

// The modifiers that read back work on each element of a DfuSe file: written again with
// skip-unchanged, an unchanged file erases and writes nothing; with verify, an element stored
// wrong fails the call with its address.
TEST_F(DfuSeFile, ElementsAreSkippedWhenUnchangedAndVerified) {
    sim::dfuse_config config = sim::tolvekstation();
    // The first download sends three data blocks, two for 3000 bytes and one for 40, and the
    // skip-unchanged run sends none. Block 4 is then the first one of the verify run, which is why
    // the mismatch is reported at 0x08000000. Changing the element sizes or the number of
    // downloads moves the corrupted block.
    config.corrupted_data_block = 4;
    sim::dfuse_device& device = plug(config);
    const std::vector<element> elements{{FLASH_START, raw_image(3000)},
                                        {FLASH_START + 8 * PAGE, raw_image(40)}};
    const bytes payload = dfuse_payload({image_for(0, elements)});
    ASSERT_EQ(download(payload, {"-a", "0"}).result, 0);
    // The log goes on growing over all calls, so this mark separates the operations of the second
    // download from those of the first.
    const size_t before = device.dfuse_log().size();

    const engine_call_output unchanged = download(payload, {"-a", "0", "-s", ":skip-unchanged"});

    ASSERT_EQ(unchanged.result, 0) << unchanged.err;
    const std::vector<sim::dfuse_op> log = device.dfuse_log();
    EXPECT_TRUE(
        std::none_of(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(), changes_memory));

    // Runs without skip-unchanged, because the elements must be written again for the corrupted
    // block to occur.
    const engine_call_output verified = download(payload, {"-a", "0", "-s", ":verify"});

    EXPECT_EQ(verified.result, 74);
    EXPECT_TRUE(contains(verified.err, "Verification failed at 0x08000000: 1 bytes differ"))
        << verified.err;
}

TEST_F(DfuSeFile, ARawFileWithoutAnAddressIsRefused) {
    sim::dfuse_device& device = plug();
    const bytes flash_before = device.flash();
    const std::string path = stored(raw_image(4096), "raw.bin");

    // Calls the engine directly, as download() would add a DfuSe suffix and the file would no
    // longer be raw.
    const engine_call_output call = call_engine({"-d", "0483:df11", "-a", "0", "-D", path});

    EXPECT_EQ(call.result, 64);
    EXPECT_TRUE(contains(call.err, "Only DfuSe file version 1.1a is supported\n")) << call.err;
    EXPECT_TRUE(memory_untouched(device));
    EXPECT_TRUE(device.flash() == flash_before);
}

TEST_F(DfuSeUpload, ReadsToTheEndOfTheSegmentWithoutALength) {
    sim::dfuse_device& device = plug();
    const std::string path = files.path("flash.bin");

    const engine_call_output call = upload({"-a", "0", "-s", "0x08000000"}, path);

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.out, "Limiting upload to end of memory segment, 524288 bytes\n"));
    EXPECT_TRUE(read_file_bytes(path) == device.flash());
    const std::vector<upload_request> requests = upload_requests(device);
    // 524288 bytes in blocks of 2048 take 256 requests, numbered 2 to 257. The last one is a full
    // block, so no further request may be made to find the end of the memory.
    ASSERT_EQ(requests.size(), FLASH_SIZE / PAGE);
    EXPECT_EQ(requests.back(), (upload_request{FLASH_SIZE / PAGE + 1, PAGE}));
}

// The device's pointer starts elsewhere: only the SET_ADDRESS makes the data come from the
// option string's address.
TEST_F(DfuSeUpload, ReadsALengthInBlocksFromTheAddress) {
    sim::dfuse_config config = sim::tolvekstation();
    // Lies 64 KiB behind the requested address, so an upload that left out the command would
    // return other bytes.
    config.initial_address_pointer = FLASH_START + 0x10000;
    sim::dfuse_device& device = plug(config);
    const std::string path = files.path("part.bin");

    const engine_call_output call = upload({"-a", "0", "-s", "0x08000000:5000"}, path);

    ASSERT_EQ(call.result, 0) << call.err;
    // 5000 bytes are split into 2048 + 2048 + 904; the last request asks just for the rest and not
    // for a full block.
    EXPECT_EQ(upload_requests(device),
              (std::vector<upload_request>{{2, 2048}, {3, 2048}, {4, 904}}));
    // The address is set once. The device derives the later ones from the block number, pointer +
    // (block - 2) * 2048, so block 4 reads from FLASH_START + 4096.
    const std::vector<dfuse_op> expected{
        dfuse_op_at(dfuse_op_kind::set_address, FLASH_START),
        dfuse_op_at(dfuse_op_kind::upload, FLASH_START, 2048),
        dfuse_op_at(dfuse_op_kind::upload, FLASH_START + PAGE, 2048),
        dfuse_op_at(dfuse_op_kind::upload, FLASH_START + 2 * PAGE, 904)};
    EXPECT_EQ(device.dfuse_log(), expected);
    EXPECT_TRUE(read_file_bytes(path) == first_bytes(device.flash(), 5000));
}

TEST_F(DfuSeUpload, ReadsTheOtherMemoriesThroughTheirAlternateSettings) {
    struct case_row {
        const char* alt_setting;
        const char* address;
        uint32_t start;
        uint32_t size;
    };
    // No length is given, so the sizes 16 and 2048 must come from the end of the segment that each
    // alternate setting describes.
    const case_row cases[] = {
        {"1", "0x1FFFF800", OPTION_BYTES_START, 16},
        {"2", "0x1FFFF000", SYSTEM_MEMORY_START, 2048},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.address);
        sim::dfuse_device& device = plug();
        // Every row needs a path of its own, since the engine does not write to a file that
        // already exists.
        const std::string path = files.path(std::string("memory-") + row.alt_setting + ".bin");

        const engine_call_output call = upload({"-a", row.alt_setting, "-s", row.address}, path);

        ASSERT_EQ(call.result, 0) << call.err;
        EXPECT_TRUE(contains(call.out, "Limiting upload to end of memory segment, " +
                                           std::to_string(row.size) + " bytes\n"));
        EXPECT_TRUE(read_file_bytes(path) == device.region(row.start));
    }
}

// The option bytes end after 16 of the 100 bytes asked for: the short block is the last one.
TEST_F(DfuSeUpload, AShortBlockEndsTheUpload) {
    clock.tick_wall_clock_per_reading();
    sim::dfuse_device& device = plug();
    const std::string path = files.path("option-bytes.bin");
    // Has to exist before the call, as the first report is made when the upload starts.
    const recorded_upload_progress progress;

    const engine_call_output call = upload({"-a", "1", "-s", "0x1FFFF800:100"}, path);

    ASSERT_EQ(call.result, 0) << call.err;
    // There is one request for the full 100 bytes and no second one for the missing 84: the
    // 16-byte answer already marks the end.
    EXPECT_EQ(upload_requests(device), (std::vector<upload_request>{{2, 100}}));
    EXPECT_TRUE(read_file_bytes(path) == device.option_bytes());
    // The last report gives the 16 bytes received as the total, not the 100 asked for, so the
    // progress ends complete.
    EXPECT_EQ(upload_reports, (std::vector<progress_report>{{0, 1}, {16, 16}}));
}

// Block numbers are 16 bits wide: the upload stops after block 65535 instead of asking for block
// 0 (the command list) and then reading the memory from its start again.
TEST_F(DfuSeUpload, StopsBeforeItsBlockNumberWraps) {
    // 65534 requests: a finer timer slack makes each of them cheaper.
    prctl(PR_SET_TIMERSLACK, 1);
    // Small blocks use up the numbers within the flash: 524288 bytes would need 65536 blocks of 8,
    // and only 65534 numbers are there.
    constexpr uint32_t block_size = 8;
    constexpr uint32_t blocks = 0xFFFF - 1; // 2 to 65535
    sim::dfuse_config config = sim::tolvekstation();
    config.max_packet_size0 = block_size;
    config.transfer_size = block_size;
    sim::dfuse_device& device = plug(config, blocks + 1000);
    // The requests are not logged, so this test judges by the result, the message and the file
    // alone.
    device.set_logging(false);
    const std::string path = files.path("upload.bin");

    const engine_call_output call = upload({"-a", "0", "-s", "0x08000000:524288"}, path);

    EXPECT_EQ(call.result, 74);
    EXPECT_TRUE(contains(call.err, "Upload stopped after block 65535")) << call.err;
    const bytes read = read_file_bytes(path);
    // 65534 blocks of 8 bytes are 524272, 16 short of the request. What was read before the stop
    // stays in the file although the call fails.
    EXPECT_EQ(read.size(), size_t{blocks} * block_size);
    EXPECT_TRUE(read == first_bytes(device.flash(), read.size()));
}

TEST_F(DfuSeUpload, RefusesAnAddressThatIsNotReadable) {
    struct case_row {
        const char* what;
        const char* layout;
        const char* address;
        const char* message;
    };
    // In a DfuSe layout the letter after the page size gives the access rights: g allows reading,
    // erasing and writing, while f lacks reading. The second address lies inside its segment, so
    // only the rights can refuse it.
    const case_row cases[] = {
        {"outside every segment", "@Internal Flash  /0x08000000/256*002Kg", "0x20000000",
         "Page at 0x20000000 is not readable\n"},
        {"in a segment without read access", "@Internal Flash  /0x08000000/256*002Kf", "0x08000800",
         "Page at 0x08000800 is not readable\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_config config = sim::tolvekstation();
        config.alternate_names[0] = row.layout;
        sim::dfuse_device& device = plug(config);

        const engine_call_output call =
            upload({"-a", "0", "-s", row.address}, files.path(std::string(row.what) + ".bin"));

        EXPECT_EQ(call.result, 64);
        EXPECT_EQ(call.err, row.message);
        // The refusal must come before any data is requested, not after a failed read.
        EXPECT_TRUE(upload_requests(device).empty());
    }
}

// The layout of alternate setting 0 covers half the flash; force reads beyond it.
TEST_F(DfuSeUpload, ForceReadsOutsideTheLayoutForALimitedLength) {
    sim::dfuse_config config = sim::tolvekstation();
    // 128 pages of 2 KiB end at 0x08040000, so the address in the call is the first one outside
    // the layout, while the simulated flash goes on behind it.
    config.alternate_names[0] = "@Internal Flash  /0x08000000/128*002Kg";
    sim::dfuse_device& device = plug(config);
    const std::string path = files.path("beyond.bin");

    const engine_call_output call = upload({"-a", "0", "-s", "0x08040000:force"}, path);

    ASSERT_EQ(call.result, 0) << call.err;
    // No segment contains the address, so there is no end to read up to, and a fixed limit of
    // 16384 bytes takes its place.
    EXPECT_TRUE(contains(call.out, "Limiting upload to 16384 bytes\n")) << call.out;
    EXPECT_TRUE(read_file_bytes(path) == slice(device.flash(), 0x40000, 16384));
}

// Without an address the data comes from wherever the device's pointer stands.
TEST_F(DfuSeUpload, WithoutAnAddressReadsFromTheDevicePointer) {
    struct case_row {
        std::vector<std::string> options;
        uint32_t length;
        // True if the row gives no length either, in which case the engine must print its message
        // about unbound uploads.
        bool unbound;
    };
    const case_row cases[] = {
        {{}, 16384, true},
        {{"-s", ":5000"}, 5000, false},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.length);
        sim::dfuse_config config = sim::tolvekstation();
        config.initial_address_pointer = FLASH_START + 0x10000;
        sim::dfuse_device& device = plug(config);
        const std::string path = files.path("pointer-" + std::to_string(row.length) + ".bin");
        std::vector<std::string> arguments{"-a", "0"};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());

        const engine_call_output call = upload(arguments, path);

        ASSERT_EQ(call.result, 0) << call.err;
        // Comparing the two flags checks both directions: the message has to appear without a
        // length and must not appear with one.
        EXPECT_EQ(contains(call.err, "Unbound upload not supported on DfuSe devices\n"),
                  row.unbound)
            << call.err;
        EXPECT_TRUE(contains(call.out, "Limiting default upload to " + std::to_string(row.length) +
                                           " bytes\n"));
        EXPECT_TRUE(read_file_bytes(path) == slice(device.flash(), 0x10000, row.length));
        const std::vector<dfuse_op> log = device.dfuse_log();
        // A SET_ADDRESS would move the pointer away from where it stood and make the data come
        // from somewhere else.
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const dfuse_op& o) {
            return o.kind == dfuse_op_kind::set_address;
        }));
    }
}

TEST_F(DfuSeUpload, KeepsAnExistingOutputFile) {
    sim::dfuse_device& device = plug();
    const bytes earlier = raw_image(100);
    // Creates the file at the path that the upload is then told to write.
    const std::string path = stored(earlier, "existing.bin");

    const engine_call_output call = upload({"-a", "0", "-s", "0x08000000:4096"}, path);

    EXPECT_EQ(call.result, 73);
    EXPECT_TRUE(contains(call.err, "Cannot open file " + path + " for writing\n")) << call.err;
    // The output file is opened before the device is used, so a path that cannot be written costs
    // no transfer and leaves the address pointer alone.
    EXPECT_TRUE(upload_requests(device).empty());
    EXPECT_TRUE(device.dfuse_log().empty()) << "not even the address was set";
    EXPECT_TRUE(read_file_bytes(path) == earlier);
}

// A failed block ends the upload with what came before it, and the leave is not sent.
TEST_F(DfuSeUpload, AFailedBlockEndsTheUploadWithoutLeaving) {
    sim::dfuse_device& device = plug();
    sim::fault stall;
    stall.on = sim::dfu_upload;
    // Lets one upload request through and stalls the next, so exactly one block has arrived when
    // the error occurs.
    stall.after = 1;
    device.inject(stall);
    const std::string path = files.path("broken.bin");

    // Asks for four blocks and a leave, so the call has both data and a final step outstanding
    // when the second block fails.
    const engine_call_output call = upload({"-a", "0", "-s", "0x08000000:8192:leave"}, path);

    EXPECT_EQ(call.result, 74);
    EXPECT_TRUE(contains(call.err,
                         "dfuse_upload: libusb_control_transfer returned -9 (LIBUSB_ERROR_PIPE)\n"))
        << call.err;
    EXPECT_FALSE(contains(call.out, "Submitting leave request"));
    const std::vector<dfuse_op> log = device.dfuse_log();
    EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                             [](const dfuse_op& o) { return o.kind == dfuse_op_kind::leave; }));
    // The block received before the failure is kept in the file; the second one adds nothing.
    EXPECT_TRUE(read_file_bytes(path) == first_bytes(device.flash(), PAGE));
}

TEST_F(DfuSeUpload, LeavesDfuModeAfterwardsWhenAsked) {
    sim::dfuse_device& device = plug();
    const std::string path = files.path("then-leave.bin");

    const engine_call_output call = upload({"-a", "0", "-s", "0x08000000:4096:leave"}, path);

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(contains(call.out, "Submitting leave request...\n"));
    EXPECT_TRUE(read_file_bytes(path) == first_bytes(device.flash(), 4096));
    const std::vector<dfuse_op> log = device.dfuse_log();
    // Makes log.end() - 3 valid before the last three operations are taken.
    ASSERT_GE(log.size(), 3u);
    const std::vector<dfuse_op> tail(log.end() - 3, log.end());
    // The 4096 bytes end with the block at FLASH_START + PAGE. The address is then set once more
    // before the leave, because a DfuSe device leaves to the address its pointer holds, and the
    // order of these two must not change.
    EXPECT_EQ(tail,
              (std::vector<dfuse_op>{dfuse_op_at(dfuse_op_kind::upload, FLASH_START + PAGE, PAGE),
                                     dfuse_op_at(dfuse_op_kind::set_address, FLASH_START),
                                     dfuse_op_at(dfuse_op_kind::leave, FLASH_START)}));
}

} // namespace
