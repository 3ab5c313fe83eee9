// SPDX-License-Identifier: MIT
#include "support/fake_clock.h"

#include <functional>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>

namespace {

// The engine calls plain functions, so the simulated time lives here; one clock at a time.
std::mutex clock_mutex;
std::vector<uint32_t> recorded_sleeps;
int64_t now_ms = 0;
int64_t wall_seconds = 0;
int64_t step_per_reading = 0;
bool wall_ticks = false;
size_t action_after_sleeps = 0;
std::function<void()> action_after;

// Sleeps return at once, so an engine stuck in a loop that only sleeps would spin until the
// test's timeout. Far beyond any test, these limits stop it at once and say why: the exception
// unwinds the engine call (which releases what it holds) into the test body, where the test
// framework reports it.
constexpr size_t SLEEP_LIMIT = 10000000;
constexpr int64_t SIMULATED_TIME_LIMIT_MS = int64_t{24} * 60 * 60 * 1000;

// The reason to stop, or nothing while the clock is within its limits.
std::string beyond_limits() {
    if (recorded_sleeps.size() > SLEEP_LIMIT)
        return "the engine slept more than " + std::to_string(SLEEP_LIMIT) + " times";
    if (now_ms > SIMULATED_TIME_LIMIT_MS)
        return "the engine slept more than a day of simulated time";
    return {};
}

void fake_sleep(uint32_t milliseconds) {
    std::string stop;
    std::function<void()> due;
    {
        const std::lock_guard<std::mutex> lock(clock_mutex);
        recorded_sleeps.push_back(milliseconds);
        now_ms += milliseconds;
        stop = beyond_limits();
        if (action_after && recorded_sleeps.size() == action_after_sleeps)
            due = std::move(action_after);
    }
    if (due)
        due();
    if (!stop.empty())
        throw std::runtime_error(stop + ": it seems stuck in a loop");
}

int64_t fake_wall_seconds() {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    return wall_ticks ? ++wall_seconds : wall_seconds;
}

int64_t fake_monotonic_ms() {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    now_ms += step_per_reading;
    return now_ms;
}

} // namespace

fake_clock::fake_clock(core_context& ctx, int64_t ms_per_reading) : ctx_(ctx) {
    {
        const std::lock_guard<std::mutex> lock(clock_mutex);
        recorded_sleeps.clear();
        now_ms = 0;
        wall_seconds = 0;
        step_per_reading = ms_per_reading;
        wall_ticks = false;
        action_after = nullptr;
    }
    previous_ = ctx_.clock;
    ctx_.clock = {fake_sleep, fake_wall_seconds, fake_monotonic_ms};
}

fake_clock::~fake_clock() {
    ctx_.clock = previous_;
}

std::vector<uint32_t> fake_clock::sleeps() const {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    return recorded_sleeps;
}

uint64_t fake_clock::total_slept_ms() const {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    return std::accumulate(recorded_sleeps.begin(), recorded_sleeps.end(), uint64_t{0});
}

void fake_clock::forget_sleeps() {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    std::vector<uint32_t>().swap(recorded_sleeps);
}

void fake_clock::set_wall_seconds(int64_t seconds) {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    wall_seconds = seconds;
}

void fake_clock::tick_wall_clock_per_reading() {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    wall_ticks = true;
}

void fake_clock::after_sleeps(size_t count, std::function<void()> action) {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    action_after_sleeps = count;
    action_after = std::move(action);
}
