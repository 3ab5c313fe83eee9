// SPDX-License-Identifier: MIT
// Two engine calls at once in one process: each on its own context and thread, each updating its
// own simulated TolvekStation. Nothing of one call may reach the other: not its memory, not its
// messages, not its progress, not its outcome.
#include "engine/entry.h"
#include "support/engine_call.h"
#include "tolvekstation_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// One call's context and everything it reported.
struct recorded_call {
    engine_context ctx;
    std::string text;
    std::vector<progress_event> events;
    int32_t result = -1;
};

void keep_text(engine_stream, const char* text, void* call) {
    static_cast<recorded_call*>(call)->text += text;
}

void keep_event(const progress_event& event, void* call) {
    static_cast<recorded_call*>(call)->events.push_back(event);
}

void run_update(recorded_call& call, const std::string& port, const std::string& image) {
    call.ctx.message_sink = keep_text;
    call.ctx.message_user_data = &call;
    call.ctx.event_sink = keep_event;
    call.ctx.event_user_data = &call;
    std::vector<std::string> arguments{"zimflash",
                                       "-a",
                                       "0",
                                       "-d",
                                       "0483:df11",
                                       "-p",
                                       port,
                                       "--dfuse-address",
                                       "0x08000000:reverse-erase"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    call.result =
        dfumain_on(call.ctx, static_cast<int32_t>(argv.size()), argv.data(), image.c_str());
}

// Two updates at once, each on its own thread, until both have ended.
void run_at_once(recorded_call& first, const std::string& first_port, const std::string& first_path,
                 recorded_call& second, const std::string& second_port,
                 const std::string& second_path) {
    std::thread first_thread(run_update, std::ref(first), first_port, first_path);
    std::thread second_thread(run_update, std::ref(second), second_port, second_path);
    first_thread.join();
    second_thread.join();
}

// The image's size as the call's write events below the flag page say it: each call reports the
// writes of its own image, whose size differs from the other's.
uint64_t image_write_total(const recorded_call& call) {
    uint64_t total = 0;
    for (const progress_event& event : call.events)
        if (event.phase == progress_phase::write && event.address < FLAG_ADDRESS)
            total = std::max(total, event.total);
    return total;
}

} // namespace

TEST(TwoContexts, UpdateTwoTolvekStationsAtOnceEachWithItsOwnProgressAndOutcome) {
    sim::bus bus;
    temporary_directory files;
    sim::dfuse_device& first = bus.plug<sim::dfuse_device>("1-1", sim::tolvekstation());
    sim::dfuse_device& second = bus.plug<sim::dfuse_device>("1-2", sim::tolvekstation());
    const bytes first_image = raw_image(3 * PAGE + 17);
    const bytes second_image = raw_image(5 * PAGE + 1);
    const std::string first_path = files.path("first.bin");
    const std::string second_path = files.path("second.bin");
    write_file(first_path, first_image);
    write_file(second_path, second_image);

    recorded_call first_call;
    recorded_call second_call;
    run_at_once(first_call, "1-1", first_path, second_call, "1-2", second_path);

    ASSERT_EQ(first_call.result, 0) << first_call.text;
    ASSERT_EQ(second_call.result, 0) << second_call.text;
    EXPECT_TRUE(holds_update(first, first_image));
    EXPECT_TRUE(holds_update(second, second_image));
    EXPECT_TRUE(first_call.ctx.outcome.result.ok());
    EXPECT_TRUE(second_call.ctx.outcome.result.ok());

    EXPECT_TRUE(contains(first_call.text, "size = " + std::to_string(first_image.size()) + "\n"));
    EXPECT_FALSE(contains(first_call.text, "size = " + std::to_string(second_image.size())));
    EXPECT_TRUE(contains(second_call.text, "size = " + std::to_string(second_image.size()) + "\n"));
    EXPECT_FALSE(contains(second_call.text, "size = " + std::to_string(first_image.size())));
    EXPECT_EQ(image_write_total(first_call), first_image.size());
    EXPECT_EQ(image_write_total(second_call), second_image.size());
    EXPECT_EQ(bus.handler_failures(), std::vector<std::string>());
}

TEST(TwoContexts, OneFailingCallLeavesTheOtherAndItsOutcomeAlone) {
    sim::bus bus;
    temporary_directory files;
    sim::dfuse_device& sound = bus.plug<sim::dfuse_device>("1-1", sim::tolvekstation());
    bus.plug<sim::dfuse_device>("1-2", sim::tolvekstation());
    const bytes image = raw_image(4 * PAGE);
    const std::string path = files.path("image.bin");
    write_file(path, image);
    // Nothing at 1-3: that call finds no device while the other one writes.
    recorded_call writing;
    recorded_call missing;
    run_at_once(writing, "1-1", path, missing, "1-3", path);

    EXPECT_EQ(writing.result, 0) << writing.text;
    EXPECT_TRUE(holds_update(sound, image));
    EXPECT_EQ(missing.result, STATUS_IO_ERROR);
    EXPECT_EQ(missing.ctx.outcome.result.cause, engine_cause::no_device);
    EXPECT_TRUE(missing.events.empty());
    EXPECT_TRUE(contains(missing.text, "No DFU capable USB device available"));
    EXPECT_FALSE(contains(writing.text, "No DFU capable USB device available"));
}
