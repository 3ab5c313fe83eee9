// SPDX-License-Identifier: MIT
// The application's engine calls against the simulated TolvekStation PRO boot loader: the update
// with and without "Erase all memory", images the update must refuse, failures while writing,
// the erase, the restart and the read-back.
#include "engine/entry.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/engine_call.h"
#include "support/fake_clock.h"
#include "support/firmware_bytes.h"
#include "tolvekstation_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using sim::dfuse_op;
using sim::dfuse_op_kind;

const char* const NORMAL_UPDATE = "0x08000000:492000:reverse-erase";
const char* const ERASE_ALL_UPDATE = "0x08000000:492000:mass-erase:force";

struct report {
    std::string text;
    uint64_t done;
    uint64_t total;
    bool operator==(const report& other) const {
        return text == other.text && done == other.done && total == other.total;
    }
};

void PrintTo(const report& r, std::ostream* os) {
    *os << "{\"" << r.text << "\", " << r.done << ", " << r.total << "}";
}

std::vector<report> received_reports;

void record_report(const char* text, uint64_t done, uint64_t total) {
    received_reports.push_back({text, done, total});
}

// Installs the recording callback while it lives, as the application installs its own.
class recorded_progress {
  public:
    recorded_progress() {
        received_reports.clear();
        register_progress_callback(record_report);
    }
    ~recorded_progress() { register_progress_callback(nullptr); }
    recorded_progress(const recorded_progress&) = delete;
    recorded_progress& operator=(const recorded_progress&) = delete;
};

std::string page_text(const char* label, uint32_t page) {
    char text[50];
    std::snprintf(text, sizeof text, "%s page[%03u]", label, page);
    return text;
}

// A report as the callback receives it from the progress bar: a count past its total is shown
// against a total of one more than the count.
report bar(std::string text, uint64_t done, uint64_t total) {
    return {std::move(text), done, total < done ? done + 1 : total};
}

uint32_t pages_of(uint32_t length) {
    return (length + PAGE - 1) / PAGE;
}

// What a normal update of `length` bytes reports, in order.
std::vector<report> normal_update_reports(uint32_t length) {
    const uint32_t n = pages_of(length);
    std::vector<report> reports{bar(page_text("Erase", n + 1), 0, length)};
    for (uint32_t p = n; p >= 1; --p)
        reports.push_back(bar(page_text("Erase", p), uint64_t{n - p + 1} * PAGE, length));
    for (uint32_t k = 1; k <= n; ++k)
        reports.push_back(bar(page_text("Download", k), uint64_t{k - 1} * PAGE, length));
    reports.push_back(bar("Download", length, length));
    reports.push_back({"Writing success flag: ", 1, 100});
    reports.push_back(bar(page_text("Erase", 2), 0, 4));
    reports.push_back(bar(page_text("Erase", 1), PAGE, 4));
    reports.push_back(bar(page_text("Download", 1), 0, 4));
    reports.push_back(bar("Download", 4, 4));
    reports.push_back({"Success flag written!", 100, 100});
    return reports;
}

std::vector<report> erase_all_update_reports(uint32_t length) {
    std::vector<report> reports;
    for (uint32_t k = 1; k <= pages_of(length); ++k)
        reports.push_back(bar(page_text("Download", k), uint64_t{k - 1} * PAGE, length));
    reports.push_back(bar("Download", length, length));
    reports.push_back({"Writing success flag: ", 1, 100});
    reports.push_back(bar(page_text("Download", 1), 0, 4));
    reports.push_back(bar("Download", 4, 4));
    reports.push_back({"Success flag written!", 100, 100});
    return reports;
}

void append_writes(std::vector<dfuse_op>& ops, uint32_t address, uint32_t length) {
    for (uint32_t offset = 0; offset < length; offset += PAGE) {
        ops.push_back(dfuse_op_at(dfuse_op_kind::set_address, address + offset));
        ops.push_back(
            dfuse_op_at(dfuse_op_kind::write, address + offset, std::min(PAGE, length - offset)));
    }
}

// The operations of a normal update, in the order the device must see them: the flag page,
// the image's pages from the last to the first, the image, the flag page again and the flag.
std::vector<dfuse_op> normal_update_ops(uint32_t length) {
    std::vector<dfuse_op> ops{dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS)};
    for (uint32_t p = pages_of(length); p >= 1; --p)
        ops.push_back(dfuse_op_at(dfuse_op_kind::erase_page, FLASH_START + (p - 1) * PAGE));
    append_writes(ops, FLASH_START, length);
    ops.push_back(dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS));
    append_writes(ops, FLAG_ADDRESS, 4);
    return ops;
}

std::vector<dfuse_op> erase_all_update_ops(uint32_t length) {
    std::vector<dfuse_op> ops{dfuse_op_at(dfuse_op_kind::mass_erase)};
    append_writes(ops, FLASH_START, length);
    append_writes(ops, FLAG_ADDRESS, 4);
    return ops;
}

// The operations apart from status-only bookkeeping such as uploads of the command list.
std::vector<dfuse_op> memory_ops(const sim::dfuse_device& device) {
    std::vector<dfuse_op> ops;
    for (const dfuse_op& o : device.dfuse_log())
        if (o.kind != dfuse_op_kind::upload && o.kind != dfuse_op_kind::leave)
            ops.push_back(dfuse_op_at(o.kind, o.address, o.length));
    return ops;
}

bool wrote_at(const sim::dfuse_device& device, uint32_t address) {
    const std::vector<dfuse_op> log = device.dfuse_log();
    return std::any_of(log.begin(), log.end(), [&](const dfuse_op& o) {
        return o.kind == dfuse_op_kind::write && o.address <= address &&
               address - o.address < o.length;
    });
}

bytes slice(const bytes& data, size_t offset, size_t length) {
    return bytes(data.begin() + static_cast<std::ptrdiff_t>(offset),
                 data.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

// Flash before an update: the known pattern with an old success flag in place.
bytes old_flash(const sim::dfuse_device& device) {
    bytes flash = device.flash();
    std::copy(FLAG_BYTES.begin(), FLAG_BYTES.end(), flash.begin() + FLAG_OFFSET);
    return flash;
}

class TolvekStationUpdate : public tolvekstation_fixture {
  protected:
    fake_clock clock;

    // The device with an old success flag in its flash.
    sim::dfuse_device& plug(sim::dfuse_config config = sim::tolvekstation()) {
        sim::dfuse_device& device = tolvekstation_fixture::plug(config);
        previous_flash_ = old_flash(device);
        device.set_flash(previous_flash_);
        return device;
    }

    // The device as `change` makes it, with an old success flag.
    sim::dfuse_device& plug_changed(void (*change)(sim::dfuse_config&)) {
        sim::dfuse_config config = sim::tolvekstation();
        change(config);
        return plug(config);
    }

    const bytes& previous_flash() const { return previous_flash_; }

    std::string image_file(const bytes& content) { return stored(content, "firmware.bin"); }

    // The update exactly as the application calls it: the path is also the entry's file.
    engine_call_output update(const char* dfuse_string, const std::string& path) {
        return call_engine(
            {"-a", "0", "-d", "0483:df11", "--dfuse-address", dfuse_string, "-D", path},
            path.c_str());
    }

    // Flash after a successful update: the image, the flag, 0xff on the rest of every erased
    // page and the old contents elsewhere.
    bytes expected_flash(const bytes& image, bool erase_all) const {
        bytes flash = erase_all ? bytes(previous_flash_.size(), 0xff) : previous_flash_;
        if (!erase_all) {
            const size_t erased_end = size_t{pages_of(static_cast<uint32_t>(image.size()))} * PAGE;
            std::fill(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(erased_end), 0xff);
            std::fill(flash.begin() + FLAG_OFFSET, flash.begin() + FLAG_OFFSET + PAGE, 0xff);
        }
        std::copy(image.begin(), image.end(), flash.begin());
        std::copy(FLAG_BYTES.begin(), FLAG_BYTES.end(), flash.begin() + FLAG_OFFSET);
        return flash;
    }

  private:
    bytes previous_flash_;
};

TEST_F(TolvekStationUpdate, WritesTheImageAndThenTheSuccessFlag) {
    clock.tick_wall_clock_per_reading();
    const uint32_t sizes[] = {1, 2048, 2049, 492000, 507904};
    for (const bool erase_all : {false, true}) {
        for (const bool with_callback : {true, false}) {
            for (const uint32_t size : sizes) {
                SCOPED_TRACE(std::to_string(size) + (erase_all ? " bytes, erase all" : " bytes") +
                             (with_callback ? ", with callback" : ", without callback"));
                sim::dfuse_device& device = plug();
                const bytes image = raw_image(size);
                std::optional<recorded_progress> progress;
                if (with_callback)
                    progress.emplace();

                const engine_call_output call =
                    update(erase_all ? ERASE_ALL_UPDATE : NORMAL_UPDATE, image_file(image));

                ASSERT_EQ(call.result, 0) << call.err;
                EXPECT_TRUE(device.flash() == expected_flash(image, erase_all));
                EXPECT_EQ(memory_ops(device),
                          erase_all ? erase_all_update_ops(size) : normal_update_ops(size));
                EXPECT_TRUE(contains(call.out, "Flag written successfully after firmware update."));
                if (with_callback) {
                    EXPECT_EQ(received_reports, erase_all ? erase_all_update_reports(size)
                                                          : normal_update_reports(size));
                }
            }
        }
    }
}

TEST_F(TolvekStationUpdate, FlagReportsComeTwoSecondsApartOnlyWithACallback) {
    plug();
    const std::string path = image_file(raw_image(4096));
    const auto two_second_pauses = [&] {
        const std::vector<uint32_t> sleeps = clock.sleeps();
        return std::count(sleeps.begin(), sleeps.end(), 2000u);
    };
    {
        const recorded_progress progress;
        ASSERT_EQ(update(NORMAL_UPDATE, path).result, 0);
    }
    EXPECT_EQ(two_second_pauses(), 2);
    plug();
    ASSERT_EQ(update(NORMAL_UPDATE, path).result, 0);
    EXPECT_EQ(two_second_pauses(), 2) << "no further pauses without a callback";
}

// An image that reaches into the flag page, or an empty one, would be marked as good firmware
// although the device cannot run it: both are refused before anything is erased.
TEST_F(TolvekStationUpdate, RefusesImagesTheSuccessFlagWouldMarkWrongly) {
    struct case_row {
        uint32_t size;
        const char* message;
    };
    const case_row cases[] = {
        {0, "Refusing to write an empty image"},
        {507905, "reaches into the success flag page at 0x0807c000"},
        {520000, "reaches into the success flag page at 0x0807c000"},
    };
    for (const case_row& row : cases) {
        for (const char* dfuse_string : {NORMAL_UPDATE, ERASE_ALL_UPDATE}) {
            SCOPED_TRACE(std::to_string(row.size) + " bytes with " + dfuse_string);
            sim::dfuse_device& device = plug();

            const engine_call_output call = update(dfuse_string, image_file(raw_image(row.size)));

            EXPECT_EQ(call.result, 65);
            EXPECT_TRUE(contains(call.err, row.message)) << call.err;
            const std::vector<dfuse_op> log = device.dfuse_log();
            EXPECT_TRUE(std::none_of(log.begin(), log.end(), changes_memory));
            EXPECT_TRUE(device.flash() == previous_flash());
        }
    }
}

// However writing the image fails, the success flag is not written, the old one is gone and
// the result says so; the next call in the same process updates the device normally.
TEST_F(TolvekStationUpdate, AFailedImageNeverGetsTheSuccessFlag) {
    constexpr uint32_t size = 492000; // 241 pages
    struct case_row {
        const char* what;
        const char* dfuse_string;
        void (*fault)(sim::dfuse_config&);
        const char* message;
    };
    const case_row cases[] = {
        {"first block fails", NORMAL_UPDATE, [](sim::dfuse_config& c) { c.failing_data_block = 1; },
         "Failed to write whole chunk"},
        {"middle block fails", NORMAL_UPDATE,
         [](sim::dfuse_config& c) { c.failing_data_block = 120; }, "Failed to write whole chunk"},
        {"last block fails", NORMAL_UPDATE,
         [](sim::dfuse_config& c) { c.failing_data_block = 241; }, "Failed to write whole chunk"},
        {"last block fails after a mass erase", ERASE_ALL_UPDATE,
         [](sim::dfuse_config& c) { c.failing_data_block = 241; }, "Failed to write whole chunk"},
        {"device leaves after the first block", NORMAL_UPDATE,
         [](sim::dfuse_config& c) { c.leave_after_data_block = 1; }, "Failed to write whole chunk"},
        {"device leaves after a middle block", ERASE_ALL_UPDATE,
         [](sim::dfuse_config& c) { c.leave_after_data_block = 120; },
         "Failed to write whole chunk"},
        {"device leaves after the last block", NORMAL_UPDATE,
         [](sim::dfuse_config& c) { c.leave_after_data_block = 241; },
         "Failed to write whole chunk"},
        {"middle block fails in the standard order", "0x08000000",
         [](sim::dfuse_config& c) { c.failing_data_block = 120; }, "Failed to write whole chunk"},
        {"a middle page outside writeable memory", NORMAL_UPDATE,
         [](sim::dfuse_config& c) {
             c.alternate_names[0] = "@Internal Flash  /0x08000000/64*002Kg,64*002Ka,128*002Kg";
         },
         "Page at 0x0803f800 is not writeable"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_device& device = plug_changed(row.fault);
        const recorded_progress progress;

        const engine_call_output call = update(row.dfuse_string, image_file(raw_image(size)));

        EXPECT_NE(call.result, 0);
        EXPECT_TRUE(contains(call.err, row.message)) << call.err;
        EXPECT_FALSE(wrote_at(device, FLAG_ADDRESS));
        EXPECT_FALSE(slice(device.flash(), FLAG_OFFSET, 4) == FLAG_BYTES) << "old flag still there";
        EXPECT_TRUE(
            std::none_of(received_reports.begin(), received_reports.end(),
                         [](const report& r) { return r.text == "Success flag written!"; }));

        sim::dfuse_device& next = plug();
        const bytes image = raw_image(3000);
        EXPECT_EQ(update(NORMAL_UPDATE, image_file(image)).result, 0) << "next call";
        EXPECT_TRUE(next.flash() == expected_flash(image, false));
    }
}

// Flash after an update of `image` at `address` on a device of `page`-byte pages: every page
// that the image or the flag touches erased, then the image and the flag in place.
bytes erased_and_written(bytes flash, uint32_t address, const bytes& image, uint32_t page) {
    const auto erase_pages_of = [&](uint32_t first, size_t length) {
        const size_t begin = (first - FLASH_START) / page * page;
        const size_t end = (first - FLASH_START + length + page - 1) / page * page;
        std::fill(flash.begin() + static_cast<std::ptrdiff_t>(begin),
                  flash.begin() + static_cast<std::ptrdiff_t>(end), 0xff);
    };
    erase_pages_of(address, image.size());
    erase_pages_of(FLAG_ADDRESS, FLAG_BYTES.size());
    std::copy(image.begin(), image.end(), flash.begin() + (address - FLASH_START));
    std::copy(FLAG_BYTES.begin(), FLAG_BYTES.end(), flash.begin() + FLAG_OFFSET);
    return flash;
}

// The device page starts an update erases: the flag page, the image's pages from the last to the
// first in reverse order (else from the first), and the flag page again for the flag.
std::vector<uint32_t> erased_pages(uint32_t address, size_t length, uint32_t page, bool reverse) {
    std::vector<uint32_t> pages;
    for (uint32_t start = address / page * page; start < address + length; start += page)
        pages.push_back(start);
    if (reverse)
        std::reverse(pages.begin(), pages.end());
    pages.insert(pages.begin(), FLAG_ADDRESS);
    pages.push_back(FLAG_ADDRESS);
    return pages;
}

std::vector<uint32_t> erase_log(const sim::dfuse_device& device) {
    std::vector<uint32_t> pages;
    for (const dfuse_op& o : device.dfuse_log())
        if (o.kind == dfuse_op_kind::erase_page)
            pages.push_back(o.address);
    return pages;
}

// Every device page that an image is written into is erased first, whatever the layout's page
// size and wherever in a page the image starts.
TEST_F(TolvekStationUpdate, ErasesEveryDevicePageTheImageTouches) {
    struct case_row {
        const char* what;
        const char* layout;
        uint32_t page;
        uint32_t address;
        uint32_t size;
    };
    const case_row cases[] = {
        {"1 KiB pages", "@Internal Flash  /0x08000000/512*001Kg", 1024, FLASH_START, 4096},
        {"1 KiB pages, a short last page", "@Internal Flash  /0x08000000/512*001Kg", 1024,
         FLASH_START, 5000},
        {"1 KiB pages, an unaligned start", "@Internal Flash  /0x08000000/512*001Kg", 1024,
         FLASH_START + 0x300, 4096},
        {"an unaligned start", "@Internal Flash  /0x08000000/256*002Kg", PAGE, FLASH_START + 0x400,
         2048},
        {"an unaligned start, a short last page", "@Internal Flash  /0x08000000/256*002Kg", PAGE,
         FLASH_START + 0x400, 5000},
        {"a layout entry without pages", "@Internal Flash  /0x08000000/0*2Kg,256*002Kg", PAGE,
         FLASH_START, 4096},
    };
    for (const case_row& row : cases) {
        for (const bool reverse : {true, false}) {
            SCOPED_TRACE(std::string(row.what) +
                         (reverse ? ", reverse order" : ", standard order"));
            sim::dfuse_config config = sim::tolvekstation();
            config.alternate_names[0] = row.layout;
            config.regions[0].page_size = row.page;
            sim::dfuse_device& device = plug(config);
            const bytes image = raw_image(row.size);
            char dfuse_string[40];
            std::snprintf(dfuse_string, sizeof dfuse_string, "0x%08x%s", row.address,
                          reverse ? ":reverse-erase" : "");

            const engine_call_output call = update(dfuse_string, image_file(image));

            ASSERT_EQ(call.result, 0) << call.err;
            EXPECT_EQ(erase_log(device), erased_pages(row.address, row.size, row.page, reverse));
            EXPECT_TRUE(device.flash() ==
                        erased_and_written(previous_flash(), row.address, image, row.page));
        }
    }
}

// With will-reset the device may reset before it confirms the flag's block: the report says that
// the flag was sent, not that it was written.
TEST_F(TolvekStationUpdate, WillResetReportsTheFlagAsSentNotWritten) {
    clock.tick_wall_clock_per_reading();
    sim::dfuse_config config = sim::tolvekstation();
    config.done_after_busy_answers = true;
    sim::dfuse_device& device = plug(config);
    const bytes image = raw_image(4096);
    const recorded_progress progress;

    const engine_call_output call =
        update("0x08000000:492000:reverse-erase:will-reset", image_file(image));

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(holds_update(device, image));
    ASSERT_FALSE(received_reports.empty());
    EXPECT_EQ(received_reports.back(), (report{"Success flag sent, not confirmed", 100, 100}));
    EXPECT_TRUE(std::none_of(received_reports.begin(), received_reports.end(),
                             [](const report& r) { return r.text == "Success flag written!"; }));
    EXPECT_TRUE(contains(call.out, "the device resets without confirming it")) << call.out;
    EXPECT_FALSE(contains(call.out, "Flag written successfully")) << call.out;
}

// A reverse-order update after a mass erase cannot erase its flag page: it fails before any data
// block, and the window hears of the failure at 50 percent.
TEST_F(TolvekStationUpdate, ReverseEraseWithMassEraseFailsBeforeWriting) {
    sim::dfuse_device& device = plug();
    const recorded_progress progress;

    const engine_call_output call =
        update("0x08000000:492000:reverse-erase:mass-erase:force", image_file(raw_image(5000)));

    EXPECT_EQ(call.result, 74);
    EXPECT_TRUE(contains(call.out, "ERROR: Unable to erase FLAG PAGE!\n")) << call.out;
    EXPECT_TRUE(contains(call.err, "Error: Failed to write firmware, aborting, success flag has "
                                   "not been written!. Error code: -2\n"))
        << call.err;
    EXPECT_EQ(device.data_blocks(), 0u);
    EXPECT_EQ(memory_ops(device), std::vector<dfuse_op>{dfuse_op_at(dfuse_op_kind::mass_erase)});
    ASSERT_FALSE(received_reports.empty());
    EXPECT_EQ(
        received_reports.back(),
        (report{"FAIL Writing firmware, aborting, success flag has not been written! ", 50, 100}));
}

// An image whose last byte lies past writeable memory is refused before anything is erased,
// although its last 2 KiB step starts inside the memory.
TEST_F(TolvekStationUpdate, AnImageEndingPastWriteableMemoryErasesNothing) {
    for (const char* dfuse_string : {"0x0807FF00:reverse-erase", "0x0807FF00"}) {
        SCOPED_TRACE(dfuse_string);
        sim::dfuse_device& device = plug();

        const engine_call_output call = update(dfuse_string, image_file(raw_image(512)));

        EXPECT_EQ(call.result, 64);
        EXPECT_TRUE(contains(call.err, "Last page at 0x080800ff is not writeable\n")) << call.err;
        EXPECT_TRUE(memory_untouched(device));
        EXPECT_TRUE(device.flash() == previous_flash());
    }
}

// A flag page that the layout does not let be erased, or (without force) a flag that it does not
// let be written, is refused before anything is erased, in either order and with "Erase all
// memory": otherwise a block that fails half-way would leave the old flag over a half-written
// image, or the whole image would be written before the flag's write is refused.
TEST_F(TolvekStationUpdate, AFlagThatCannotBeReplacedIsRefusedBeforeAnythingIsErased) {
    const std::string not_erasable = "Page at 0x0807c000 can not be erased\n";
    const std::string not_writeable = "Last page at 0x0807c003 is not writeable\n";
    struct case_row {
        const char* layout;
        std::vector<const char*> dfuse_strings;
        const std::string& message;
    };
    const std::vector<const char*> every_order{"0x08000000", "0x08000000:force", NORMAL_UPDATE,
                                               "0x08000000:reverse-erase:force", ERASE_ALL_UPDATE};
    const case_row cases[] = {
        {"@Internal Flash  /0x08000000/248*002Kg,8*002Ke", every_order, not_erasable},
        {"@Internal Flash  /0x08000000/248*002Kg", every_order, not_erasable},
        {"@Internal Flash  /0x08000000/128*002Kg", every_order, not_erasable},
        {"@Internal Flash  /0x08000000/248*002Kg,8*002Kb",
         {"0x08000000", NORMAL_UPDATE},
         not_writeable},
    };
    for (const case_row& row : cases) {
        for (const char* dfuse_string : row.dfuse_strings) {
            SCOPED_TRACE(std::string(row.layout) + " with " + dfuse_string);
            sim::dfuse_config config = sim::tolvekstation();
            config.alternate_names[0] = row.layout;
            config.failing_data_block = 2;
            sim::dfuse_device& device = plug(config);

            const engine_call_output call = update(dfuse_string, image_file(raw_image(5000)));

            EXPECT_EQ(call.result, 64);
            EXPECT_TRUE(contains(call.err, row.message)) << call.err;
            EXPECT_TRUE(memory_untouched(device));
            EXPECT_TRUE(holds_flag(device));
        }
    }
}

// A transfer size below the page size splits every page into chunks, each after its own
// SET_ADDRESS, whether the option or the device sets it.
TEST_F(TolvekStationUpdate, ATransferSizeBelowThePageSizeSendsEachChunkAtItsAddress) {
    constexpr uint32_t chunk = 1024;
    constexpr uint32_t size = 5000;
    for (const bool from_device : {false, true}) {
        SCOPED_TRACE(from_device ? "the device reports 1024" : "-t 1024");
        sim::dfuse_config config = sim::tolvekstation();
        if (from_device)
            config.transfer_size = chunk;
        sim::dfuse_device& device = plug(config);
        const bytes image = raw_image(size);
        const std::string path = image_file(image);
        std::vector<std::string> arguments{"-a",         "0", "-d", "0483:df11", "--dfuse-address",
                                           NORMAL_UPDATE};
        if (!from_device)
            arguments.insert(arguments.end(), {"-t", "1024"});
        arguments.insert(arguments.end(), {"-D", path});

        const engine_call_output call = call_engine(arguments, path.c_str());

        ASSERT_EQ(call.result, 0) << call.err;
        std::vector<dfuse_op> expected{dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS)};
        for (uint32_t p = pages_of(size); p >= 1; --p)
            expected.push_back(
                dfuse_op_at(dfuse_op_kind::erase_page, FLASH_START + (p - 1) * PAGE));
        for (uint32_t offset = 0; offset < size; offset += chunk) {
            expected.push_back(dfuse_op_at(dfuse_op_kind::set_address, FLASH_START + offset));
            expected.push_back(dfuse_op_at(dfuse_op_kind::write, FLASH_START + offset,
                                           std::min(chunk, size - offset)));
        }
        expected.push_back(dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS));
        append_writes(expected, FLAG_ADDRESS, 4);
        EXPECT_EQ(memory_ops(device), expected);
        EXPECT_TRUE(device.flash() == expected_flash(image, false));
    }
}

TEST_F(TolvekStationUpdate, AnUpdateWithoutEraseAllAfterOneWithItErasesPageByPage) {
    plug();
    const engine_call_output first = update(ERASE_ALL_UPDATE, image_file(raw_image(5000)));
    ASSERT_EQ(first.result, 0) << first.err;
    sim::dfuse_device& device = plug();
    const bytes image = raw_image(3000);

    ASSERT_EQ(update(NORMAL_UPDATE, image_file(image)).result, 0);

    EXPECT_EQ(memory_ops(device), normal_update_ops(3000));
    EXPECT_TRUE(device.flash() == expected_flash(image, false));
}

TEST_F(TolvekStationUpdate, EraseAllMemoryNeedsForce) {
    sim::dfuse_device& device = plug();
    const std::vector<std::string> erase{"-a", "0", "-d", "0483:df11", "--dfuse-address"};

    std::vector<std::string> without_force = erase;
    without_force.push_back("0x08000000:mass-erase");
    const engine_call_output refused = call_engine(without_force);
    EXPECT_EQ(refused.result, 64);
    EXPECT_EQ(refused.err, "The mass erase command can only be used with force\n");
    EXPECT_TRUE(device.flash() == previous_flash());

    std::vector<std::string> with_force = erase;
    with_force.push_back("0x08000000:mass-erase:force");
    const engine_call_output erased = call_engine(with_force);
    EXPECT_EQ(erased.result, 0) << erased.err;
    EXPECT_TRUE(contains(erased.out, "Performing mass erase, this can take a moment\n"));
    EXPECT_TRUE(contains(erased.out, "DfuSe command mode\n"));
    EXPECT_TRUE(device.flash() == bytes(device.flash().size(), 0xff));
}

TEST_F(TolvekStationUpdate, RestartLeavesDfuModeAtTheImageStart) {
    const std::vector<std::string> restart{"-a", "0", "--dfuse-address", "0x08000000", "-L"};
    struct case_row {
        sim::leave_effect effect;
        int32_t result;
        const char* output;
    };
    const case_row cases[] = {
        {sim::leave_effect::stay, 0, "Submitting leave request...\n"},
        {sim::leave_effect::leave_after_status, 1,
         "Error: DFU state is DFU Error (expected Manifest)\n"},
    };
    for (const case_row& row : cases) {
        sim::dfuse_config config = sim::tolvekstation();
        config.on_leave = row.effect;
        sim::dfuse_device& device = plug(config);

        const engine_call_output call = call_engine(restart);

        EXPECT_EQ(call.result, row.result) << call.err;
        EXPECT_TRUE(contains(call.out, row.output)) << call.out;
        const std::vector<dfuse_op> log = device.dfuse_log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], dfuse_op_at(dfuse_op_kind::set_address, FLASH_START));
        EXPECT_EQ(log.back().kind, dfuse_op_kind::leave);

        const engine_call_output next = call_engine({"-d", "0483:df11", "-l"});
        // -a 0 of the restart persists: one alternate setting matches while the device stays.
        EXPECT_EQ(next.result, row.effect == sim::leave_effect::stay ? 1 : 0) << "fresh call";
    }
}

TEST_F(TolvekStationUpdate, AnUploadReadsBackWhatTheUpdateWrote) {
    sim::dfuse_device& device = plug();
    const bytes image = raw_image(492000);
    ASSERT_EQ(update(NORMAL_UPDATE, image_file(image)).result, 0);
    const std::string path = files.path("readback.bin");

    const engine_call_output call = call_engine(
        {"-a", "0", "-d", "0483:df11", "--dfuse-address", "0x08000000:492000", "-U", path});

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(read_file_bytes(path) == image);
    const std::vector<dfuse_op> log = device.dfuse_log();
    EXPECT_EQ(log.back(),
              dfuse_op_at(dfuse_op_kind::upload, FLASH_START + 240 * PAGE, 492000 - 240 * PAGE));
}

// The modifiers that read memory back: verify and skip-unchanged.

const char* const VERIFIED_UPDATE = "0x08000000:492000:reverse-erase:verify";
const char* const SKIPPING_UPDATE = "0x08000000:492000:reverse-erase:skip-unchanged";

std::string with_modifier(const char* dfuse_string, const char* modifier) {
    return std::string(dfuse_string) + ":" + modifier;
}

// The operations that erase and write, from the `from`-th entry of the device's log on: what one
// call did to a device that an earlier call already wrote, without its reading back (uploads and
// the address pointers set for them).
std::vector<dfuse_op> written_ops_since(const sim::dfuse_device& device, size_t from = 0) {
    const std::vector<dfuse_op> log = device.dfuse_log();
    std::vector<dfuse_op> ops;
    for (size_t i = from; i < log.size(); ++i) {
        const dfuse_op& o = log[i];
        const bool reads_next = i + 1 < log.size() && log[i + 1].kind == dfuse_op_kind::upload;
        if (o.kind == dfuse_op_kind::upload || o.kind == dfuse_op_kind::leave ||
            (o.kind == dfuse_op_kind::set_address && reads_next))
            continue;
        ops.push_back(dfuse_op_at(o.kind, o.address, o.length));
    }
    return ops;
}

// The uploads of a call, as the ranges they read.
std::vector<dfuse_op> uploads(const sim::dfuse_device& device) {
    std::vector<dfuse_op> found;
    for (const dfuse_op& o : device.dfuse_log())
        if (o.kind == dfuse_op_kind::upload)
            found.push_back(o);
    return found;
}

// A block stored wrong while the device reports success is found before the flag: the call fails
// with the address of the first differing byte, and no flag marks the image.
TEST_F(TolvekStationUpdate, VerifyFindsABlockStoredWrongAndWritesNoFlag) {
    constexpr uint32_t size = 492000;
    for (const char* dfuse_string : {NORMAL_UPDATE, ERASE_ALL_UPDATE, "0x08000000"}) {
        SCOPED_TRACE(dfuse_string);
        sim::dfuse_config config = sim::tolvekstation();
        config.corrupted_data_block = 120;
        config.corrupted_byte_offset = 7;
        sim::dfuse_device& device = plug(config);
        const recorded_progress progress;

        const engine_call_output call =
            update(with_modifier(dfuse_string, "verify").c_str(), image_file(raw_image(size)));

        EXPECT_EQ(call.result, 74);
        EXPECT_TRUE(contains(call.err, "Verification failed at 0x0803b807: 1 bytes differ from "
                                       "what was written\n"))
            << call.err;
        EXPECT_FALSE(wrote_at(device, FLAG_ADDRESS));
        EXPECT_FALSE(holds_flag(device));
        ASSERT_FALSE(received_reports.empty());
        EXPECT_EQ(received_reports.back().text,
                  "FAIL Writing firmware, aborting, success flag has not been written! ");
    }
}

// On a sound device the whole image is read back after it was written and before the flag page is
// erased for the flag; the flag is read back too.
TEST_F(TolvekStationUpdate, VerifyReadsTheWholeImageBackBeforeTheFlag) {
    constexpr uint32_t size = 492000;
    sim::dfuse_device& device = plug();
    const bytes image = raw_image(size);
    const recorded_progress progress;

    const engine_call_output call = update(VERIFIED_UPDATE, image_file(image));

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(device.flash() == expected_flash(image, false));
    EXPECT_EQ(written_ops_since(device), normal_update_ops(size))
        << "verifying changes nothing else";
    const std::vector<dfuse_op> log = device.dfuse_log();
    const auto last_image_write =
        std::find(log.begin(), log.end(),
                  dfuse_op_at(dfuse_op_kind::write, FLASH_START + 240 * PAGE, size - 240 * PAGE));
    const auto flag_erase = std::find(last_image_write, log.end(),
                                      dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS));
    uint64_t read_back = 0;
    for (auto o = last_image_write; o != flag_erase; ++o)
        if (o->kind == dfuse_op_kind::upload && o->address >= FLASH_START)
            read_back += o->length;
    EXPECT_EQ(read_back, size);
    EXPECT_EQ(uploads(device).back(), dfuse_op_at(dfuse_op_kind::upload, FLAG_ADDRESS, 4));
    EXPECT_EQ(received_reports.back(), (report{"Success flag written!", 100, 100}));
}

// A device that cannot upload is refused before anything is erased; one whose memory is read
// protected fails when it is read back, and no flag is written.
TEST_F(TolvekStationUpdate, VerifyOnADeviceThatCannotUploadFailsClearly) {
    struct case_row {
        const char* what;
        const char* dfuse_string;
        void (*change)(sim::dfuse_config&);
        int32_t status;
        const char* message;
    };
    const auto no_upload = [](sim::dfuse_config& c) { c.attributes &= ~sim::dfu_can_upload; };
    const case_row cases[] = {
        {"no upload", VERIFIED_UPDATE, no_upload, 64,
         "The device cannot upload, so memory cannot be read back for verify\n"},
        {"no upload, skip-unchanged", SKIPPING_UPDATE, no_upload, 64,
         "The device cannot upload, so memory cannot be read back for skip-unchanged\n"},
        {"a read-protected range", VERIFIED_UPDATE,
         [](sim::dfuse_config& c) {
             c.read_protected = {{FLASH_START + 100 * PAGE, 16}};
         },
         74,
         "Cannot read back memory at 0x08032000: LIBUSB_ERROR_PIPE\n"
         "Verification failed: the written memory could not be read back\n"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_device& device = plug_changed(row.change);

        const engine_call_output call = update(row.dfuse_string, image_file(raw_image(492000)));

        EXPECT_EQ(call.result, row.status);
        EXPECT_TRUE(contains(call.err, row.message)) << call.err;
        EXPECT_FALSE(wrote_at(device, FLAG_ADDRESS));
        if (row.status == 64) {
            EXPECT_TRUE(memory_untouched(device));
        }
    }
}

// The device numbers upload blocks in steps of its own transfer size: a read-back in smaller
// chunks sets the address pointer for each of them, so that it reads what was written.
TEST_F(TolvekStationUpdate, VerifyWithATransferSizeBelowTheDevicesReadsEachChunkAtItsAddress) {
    constexpr uint32_t size = 5000;
    sim::dfuse_device& device = plug();
    const bytes image = raw_image(size);
    const std::string path = image_file(image);

    const engine_call_output call = call_engine({"-a", "0", "-d", "0483:df11", "-t", "1024",
                                                 "--dfuse-address", VERIFIED_UPDATE, "-D", path},
                                                path.c_str());

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(device.flash() == expected_flash(image, false));
    const std::vector<dfuse_op> log = device.dfuse_log();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].kind != dfuse_op_kind::upload)
            continue;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(log[i - 1], dfuse_op_at(dfuse_op_kind::set_address, log[i].address))
            << "upload " << i;
    }
}

// Whatever keeps a read-back from bringing every byte fails the update before the flag, and so
// does a flag that reads back wrong: nothing unread counts as verified.
TEST_F(TolvekStationUpdate, VerifyFailsOnAShortReadBackAndOnAFlagStoredWrong) {
    constexpr uint32_t size = 5000; // three blocks, the flag is the fourth
    struct case_row {
        const char* what;
        void (*fault)(sim::dfuse_config&);
        std::string message;
        const char* last_report;
    };
    const case_row cases[] = {
        {"the second block read back short", [](sim::dfuse_config& c) { c.short_upload_block = 2; },
         "Cannot read back memory at 0x08000800: the device sent 1024 of 2048 bytes\n"
         "Verification failed: the written memory could not be read back\n",
         "FAIL Writing firmware, aborting, success flag has not been written! "},
        {"the flag stored wrong",
         [](sim::dfuse_config& c) {
             c.corrupted_data_block = 4;
             c.corrupted_byte_offset = 3;
         },
         "Verification failed at 0x0807c003: 1 bytes differ from what was written\n"
         "Error: Failed to write flag to memory. Error code: -3\n",
         "FAIL Writing success flag: "},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        sim::dfuse_device& device = plug_changed(row.fault);
        const recorded_progress progress;

        const engine_call_output call = update(VERIFIED_UPDATE, image_file(raw_image(size)));

        EXPECT_EQ(call.result, 74);
        EXPECT_TRUE(contains(call.err, row.message)) << call.err;
        EXPECT_FALSE(holds_flag(device));
        ASSERT_FALSE(received_reports.empty());
        EXPECT_EQ(received_reports.back().text, row.last_report);
    }
}

// Memory that cannot be read for the comparison fails the update before any page of the image is
// erased: only the flag page, which goes first, is.
TEST_F(TolvekStationUpdate, SkipUnchangedThatCannotCompareErasesNoPageOfTheImage) {
    for (const char* dfuse_string : {SKIPPING_UPDATE, "0x08000000:skip-unchanged"}) {
        SCOPED_TRACE(dfuse_string);
        sim::dfuse_config config = sim::tolvekstation();
        config.read_protected = {{FLASH_START + PAGE, 16}};
        sim::dfuse_device& device = plug(config);

        const engine_call_output call = update(dfuse_string, image_file(raw_image(5000)));

        EXPECT_EQ(call.result, 74);
        EXPECT_TRUE(contains(call.err, "Cannot compare the memory with the image; nothing of it "
                                       "was erased\n"))
            << call.err;
        EXPECT_EQ(written_ops_since(device),
                  std::vector<dfuse_op>{dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS)});
    }
}

// The same image again erases only the flag page and writes only the flag; the flash ends as a
// full update leaves it.
TEST_F(TolvekStationUpdate, SkipUnchangedWritesOnlyTheFlagForTheSameImage) {
    clock.tick_wall_clock_per_reading();
    constexpr uint32_t size = 492000;
    const uint32_t n = pages_of(size);
    sim::dfuse_device& device = plug();
    const bytes image = raw_image(size);
    const std::string path = image_file(image);
    ASSERT_EQ(update(NORMAL_UPDATE, path).result, 0);
    const bytes updated = device.flash();
    const size_t before = device.dfuse_log().size();
    const recorded_progress progress;

    const engine_call_output call = update(SKIPPING_UPDATE, path);

    ASSERT_EQ(call.result, 0) << call.err;
    EXPECT_TRUE(device.flash() == updated);
    std::vector<dfuse_op> expected{dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS),
                                   dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS)};
    append_writes(expected, FLAG_ADDRESS, 4);
    EXPECT_EQ(written_ops_since(device, before), expected);
    std::vector<report> reports{bar(page_text("Erase", n + 1), 0, size)};
    for (uint32_t p = n; p >= 1; --p)
        reports.push_back(bar(page_text("Skip ", p), uint64_t{n - p + 1} * PAGE, size));
    reports.push_back(bar("Download", size, size));
    ASSERT_GE(received_reports.size(), reports.size());
    const std::vector<report> image_reports(received_reports.begin(),
                                            received_reports.begin() + n + 2);
    EXPECT_EQ(image_reports, reports);
    EXPECT_EQ(received_reports.back(), (report{"Success flag written!", 100, 100}));
}

// An image that differs in some pages erases and writes exactly those, whichever the order; the
// rest of a last page that a longer image left behind counts as a difference, since a full update
// leaves 0xff there.
TEST_F(TolvekStationUpdate, SkipUnchangedRewritesExactlyTheChangedPages) {
    struct case_row {
        const char* what;
        uint32_t old_size;
        uint32_t new_size;
        std::vector<uint32_t> changed_pages; // 1-based, of the new image
        const char* dfuse_string;
    };
    const case_row cases[] = {
        {"three pages, reverse order", 492000, 492000, {3, 50, 241}, SKIPPING_UPDATE},
        {"three pages, standard order", 492000, 492000, {1, 2, 200}, "0x08000000:skip-unchanged"},
        {"a shorter image", 5000, 4000, {2}, SKIPPING_UPDATE},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.what);
        const bool reverse = std::string(row.dfuse_string).find("reverse") != std::string::npos;
        sim::dfuse_device& device = plug();
        const bytes old_image = raw_image(row.old_size);
        ASSERT_EQ(update(NORMAL_UPDATE, image_file(old_image)).result, 0);
        const bytes old_state = device.flash();
        bytes image(old_image.begin(), old_image.begin() + row.new_size);
        for (const uint32_t p : row.changed_pages)
            if (row.old_size == row.new_size)
                image[(p - 1) * PAGE + 5] ^= 0x5a;
        const size_t before = device.dfuse_log().size();

        const engine_call_output call = update(row.dfuse_string, image_file(image));

        ASSERT_EQ(call.result, 0) << call.err;
        std::vector<dfuse_op> expected{dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS)};
        std::vector<uint32_t> erased = row.changed_pages;
        if (reverse)
            std::reverse(erased.begin(), erased.end());
        for (const uint32_t p : erased)
            expected.push_back(
                dfuse_op_at(dfuse_op_kind::erase_page, FLASH_START + (p - 1) * PAGE));
        for (const uint32_t p : row.changed_pages) {
            const uint32_t offset = (p - 1) * PAGE;
            append_writes(expected, FLASH_START + offset, std::min(PAGE, row.new_size - offset));
        }
        expected.push_back(dfuse_op_at(dfuse_op_kind::erase_page, FLAG_ADDRESS));
        append_writes(expected, FLAG_ADDRESS, 4);
        EXPECT_EQ(written_ops_since(device, before), expected);
        bytes full_update = old_state;
        const size_t last_page_end = size_t{pages_of(row.new_size)} * PAGE;
        std::fill(full_update.begin(), full_update.begin() + last_page_end, 0xff);
        std::copy(image.begin(), image.end(), full_update.begin());
        EXPECT_TRUE(device.flash() == full_update) << "as a full update leaves it";
    }
}

TEST_F(TolvekStationUpdate, SkipUnchangedWithMassEraseIsAUsageError) {
    sim::dfuse_device& device = plug();

    const engine_call_output call =
        update("0x08000000:492000:mass-erase:force:skip-unchanged", image_file(raw_image(5000)));

    EXPECT_EQ(call.result, 64);
    EXPECT_TRUE(contains(call.err, "The skip-unchanged modifier cannot be used with mass-erase"))
        << call.err;
    EXPECT_TRUE(memory_untouched(device));
}

} // namespace
