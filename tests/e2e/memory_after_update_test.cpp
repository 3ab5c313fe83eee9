// SPDX-License-Identifier: MIT
// What a raw-image update leaves in the flash, over a grid of layouts, starts, sizes, erase orders
// and modifiers: always what a full update leaves (every device page the image touches erased
// and written, the flag page erased and the flag written) and nothing changed elsewhere. With
// skip-unchanged the device starts with the image in place and one byte changed at the first or
// last byte of a touched page (or none), so that every page must be found changed or unchanged
// exactly.
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/engine_call.h"
#include "support/fake_clock.h"
#include "support/firmware_bytes.h"
#include "tolvekstation_fixture.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t KIB = 1024;

struct flash_layout {
    const char* what;
    std::string alternate_name;
    std::vector<sim::dfuse_region> regions; // contiguous from FLASH_START, 512 KiB in all
    uint32_t unaligned_start; // inside the first page, and no simulated block crosses a region
    std::vector<uint32_t> sizes;
};

void PrintTo(const flash_layout& layout, std::ostream* os) {
    *os << layout.what;
}

sim::dfuse_region flash_region(uint32_t start, uint32_t size, uint32_t page_size) {
    return {start, size, page_size, true, true, true, {}};
}

// A layout of equal pages over the whole flash, with sizes of one byte, a page and a byte less
// and more, and two and a half pages.
flash_layout uniform(const char* what, uint32_t page_kib) {
    const uint32_t page = page_kib * KIB;
    char name[64];
    std::snprintf(name, sizeof name, "@Internal Flash  /0x08000000/%03u*%03uKg", 512 / page_kib,
                  page_kib);
    return {what,
            name,
            {flash_region(FLASH_START, 512 * KIB, page)},
            FLASH_START + 0x300,
            {1, page - 1, page, page + 1, 2 * page + page / 2}};
}

flash_layout mixed() {
    return {"16, 64 and 128 KiB sectors",
            "@Internal Flash  /0x08000000/04*016Kg,01*064Kg,03*128Kg",
            {flash_region(FLASH_START, 64 * KIB, 16 * KIB),
             flash_region(FLASH_START + 64 * KIB, 64 * KIB, 64 * KIB),
             flash_region(FLASH_START + 128 * KIB, 384 * KIB, 128 * KIB)},
            FLASH_START + 0x800,
            {1, 16 * KIB - 1, 16 * KIB + 1, 100 * KIB, 200 * KIB}};
}

struct page_span {
    uint32_t begin;
    uint32_t end;
};

page_span page_holding(const flash_layout& layout, uint32_t address) {
    for (const sim::dfuse_region& r : layout.regions)
        if (address >= r.start && address - r.start < r.size) {
            const uint32_t begin = address - (address - r.start) % r.page_size;
            return {begin, begin + r.page_size};
        }
    ADD_FAILURE() << "no page holds " << address;
    return {address, address + 1};
}

std::vector<page_span> pages_touched(const flash_layout& layout, uint32_t address,
                                     uint32_t length) {
    std::vector<page_span> pages;
    for (uint32_t at = address; at < address + length; at = pages.back().end)
        pages.push_back(page_holding(layout, at));
    return pages;
}

// The flash as one run of bytes from FLASH_START.
class flash_image {
  public:
    explicit flash_image(bytes content) : content_(std::move(content)) {}
    const bytes& content() const { return content_; }
    uint8_t& at(uint32_t address) { return content_[address - FLASH_START]; }
    void erase(page_span page) {
        std::fill(content_.begin() + (page.begin - FLASH_START),
                  content_.begin() + (page.end - FLASH_START), uint8_t{0xff});
    }
    void write(uint32_t address, const bytes& data) {
        std::copy(data.begin(), data.end(), content_.begin() + (address - FLASH_START));
    }

  private:
    bytes content_;
};

// What a full update of `image` at `address` leaves.
flash_image full_update(flash_image flash, const flash_layout& layout, uint32_t address,
                        const bytes& image) {
    for (const page_span page : pages_touched(layout, address, static_cast<uint32_t>(image.size())))
        flash.erase(page);
    flash.write(address, image);
    flash.erase(page_holding(layout, FLAG_ADDRESS));
    flash.write(FLAG_ADDRESS, FLAG_BYTES);
    return flash;
}

struct update_mode {
    const char* modifiers;
    bool skip_unchanged;
};

const update_mode MODES[] = {
    {"", false},
    {":reverse-erase", false},
    {":verify", false},
    {":reverse-erase:verify", false},
    {":skip-unchanged", true},
    {":reverse-erase:skip-unchanged:verify", true},
};

class MemoryAfterUpdate : public tolvekstation_fixture,
                          public ::testing::WithParamInterface<flash_layout> {
  protected:
    fake_clock clock;

    sim::dfuse_device& plug_layout() {
        sim::dfuse_config config = sim::tolvekstation();
        config.alternate_names[0] = GetParam().alternate_name;
        config.regions.erase(config.regions.begin());
        config.regions.insert(config.regions.begin(), GetParam().regions.begin(),
                              GetParam().regions.end());
        return plug(config);
    }

    static flash_image read_flash(const sim::dfuse_device& device) {
        bytes content;
        for (const sim::dfuse_region& r : GetParam().regions)
            content = concat(std::move(content), device.region(r.start));
        return flash_image(std::move(content));
    }

    static void load_flash(sim::dfuse_device& device, const flash_image& flash) {
        for (const sim::dfuse_region& r : GetParam().regions) {
            const auto from = flash.content().begin() + (r.start - FLASH_START);
            device.set_region(r.start, bytes(from, from + r.size));
        }
    }

    // Updates a device that holds `before`; the flash must then be what a full update leaves.
    void expect_full_update_result(sim::dfuse_device& device, const flash_image& before,
                                   uint32_t address, const std::string& path, const bytes& image,
                                   const char* modifiers) {
        load_flash(device, before);
        char dfuse_string[64];
        std::snprintf(dfuse_string, sizeof dfuse_string, "0x%08x%s", address, modifiers);

        const engine_call_output call =
            call_engine({"-a", "0", "-d", "0483:df11", "--dfuse-address", dfuse_string, "-D", path},
                        path.c_str());

        ASSERT_EQ(call.result, 0) << call.err;
        EXPECT_TRUE(read_flash(device).content() ==
                    full_update(before, GetParam(), address, image).content());
    }
};

// The first and the last byte of every page the image touches: a change to any of them must be
// found, whether it lies inside the image or in the rest of its pages.
std::vector<std::optional<uint32_t>> changed_bytes(const flash_layout& layout, uint32_t address,
                                                   uint32_t length) {
    std::vector<std::optional<uint32_t>> changes{std::nullopt};
    for (const page_span page : pages_touched(layout, address, length)) {
        changes.push_back(page.begin);
        changes.push_back(page.end - 1);
    }
    return changes;
}

TEST_P(MemoryAfterUpdate, IsWhatAFullUpdateLeaves) {
    const flash_image fresh = read_flash(plug_layout());
    // Each transfer costs less with the timer slack at its lowest.
    prctl(PR_SET_TIMERSLACK, 1);
    for (const uint32_t start : {FLASH_START, GetParam().unaligned_start}) {
        for (const uint32_t size : GetParam().sizes) {
            const bytes image = raw_image(size);
            const std::string path = stored(image, "firmware.bin");
            for (const update_mode& mode : MODES) {
                SCOPED_TRACE(std::to_string(size) + " bytes at " + std::to_string(start) +
                             mode.modifiers);
                // A device of its own per mode: one device's addresses and requests would not
                // last for the whole grid.
                sim::dfuse_device& device = plug_layout();
                if (!mode.skip_unchanged) {
                    expect_full_update_result(device, fresh, start, path, image, mode.modifiers);
                    continue;
                }
                const flash_image updated = full_update(fresh, GetParam(), start, image);
                for (const std::optional<uint32_t> changed :
                     changed_bytes(GetParam(), start, size)) {
                    SCOPED_TRACE(changed ? "byte " + std::to_string(*changed) + " changed"
                                         : "nothing changed");
                    flash_image before = updated;
                    if (changed)
                        before.at(*changed) ^= 0x5a;
                    expect_full_update_result(device, before, start, path, image, mode.modifiers);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    , MemoryAfterUpdate,
    ::testing::Values(uniform("1 KiB pages", 1), uniform("2 KiB pages", 2),
                      uniform("16 KiB sectors", 16), uniform("64 KiB sectors", 64),
                      uniform("128 KiB sectors", 128), mixed()),
    [](const ::testing::TestParamInfo<flash_layout>& info) {
        std::string name = info.param.what;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

} // namespace
