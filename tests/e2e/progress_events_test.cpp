// SPDX-License-Identifier: MIT
// The typed progress events of an update beside its text reports: each step of the TolvekStation's
// update in order, with its page and its bytes, on the context that ran the call only.
#include "engine/entry.h"
#include "support/fake_clock.h"
#include "tolvekstation_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void keep_event(const progress_event& event, void* events) {
    static_cast<std::vector<progress_event>*>(events)->push_back(event);
}

void ignore_report(const char*, uint64_t, uint64_t) {}

// The phases in order, each run of one phase counted once.
std::vector<progress_phase> phase_runs(const std::vector<progress_event>& events) {
    std::vector<progress_phase> runs;
    for (const progress_event& event : events)
        if (runs.empty() || runs.back() != event.phase)
            runs.push_back(event.phase);
    return runs;
}

using ProgressEvents = tolvekstation_fixture;

} // namespace

TEST_F(ProgressEvents, AnUpdateErasesWritesAndStoresTheFlagInThatOrder) {
    plug();
    const bytes image = raw_image(2 * PAGE + 10);
    const std::string path = stored(image, "image.bin");
    std::vector<progress_event> events;
    engine_context ctx;
    ctx.event_sink = keep_event;
    ctx.event_user_data = &events;
    // The flag's pauses and their events come only with someone to report to.
    ctx.progressCallback = ignore_report;
    const fake_clock clock(ctx);
    std::vector<std::string> arguments{
        "zimflash", "-a", "0", "-d", "0483:df11", "--dfuse-address", "0x08000000:reverse-erase"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());

    ASSERT_EQ(dfumain_on(ctx, static_cast<int32_t>(argv.size()), argv.data(), path.c_str()), 0);

    using phase = progress_phase;
    EXPECT_EQ(phase_runs(events),
              (std::vector<phase>{phase::erase, phase::write, phase::flag_pause, phase::flag,
                                  phase::erase, phase::write, phase::flag_pause, phase::flag}));
    // Reverse order: the image's pages from the top, then the flag's own page.
    std::vector<uint32_t> erased;
    for (const progress_event& event : events)
        if (event.phase == phase::erase && event.done > 0)
            erased.push_back(event.address);
    EXPECT_EQ(erased, (std::vector<uint32_t>{FLASH_START + 2 * PAGE, FLASH_START + PAGE,
                                             FLASH_START, FLAG_ADDRESS}));
    uint64_t image_bytes_written = 0;
    for (const progress_event& event : events)
        if (event.phase == phase::write && event.address < FLAG_ADDRESS) {
            EXPECT_EQ(event.total, image.size());
            image_bytes_written = event.done;
        }
    EXPECT_EQ(image_bytes_written, image.size());
    EXPECT_EQ(events.back().address, FLAG_ADDRESS);
    EXPECT_EQ(events.back().done, events.back().total);
}
