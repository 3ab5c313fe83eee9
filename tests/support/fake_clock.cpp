#include "support/fake_clock.h"

#include <mutex>
#include <numeric>

namespace {

// The engine calls plain functions, so the simulated time lives here; one clock at a time.
std::mutex clock_mutex;
std::vector<uint32_t> recorded_sleeps;
int64_t now_ms = 0;
int64_t wall_seconds = 0;
int64_t step_per_reading = 0;
bool wall_ticks = false;

void fake_sleep(uint32_t milliseconds) {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    recorded_sleeps.push_back(milliseconds);
    now_ms += milliseconds;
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

fake_clock::fake_clock(int64_t ms_per_reading) {
    {
        const std::lock_guard<std::mutex> lock(clock_mutex);
        recorded_sleeps.clear();
        now_ms = 0;
        wall_seconds = 0;
        step_per_reading = ms_per_reading;
        wall_ticks = false;
    }
    previous_ = set_engine_clock({fake_sleep, fake_wall_seconds, fake_monotonic_ms});
}

fake_clock::~fake_clock() {
    set_engine_clock(previous_);
}

std::vector<uint32_t> fake_clock::sleeps() const {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    return recorded_sleeps;
}

uint64_t fake_clock::total_slept_ms() const {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    return std::accumulate(recorded_sleeps.begin(), recorded_sleeps.end(), uint64_t{0});
}

void fake_clock::set_wall_seconds(int64_t seconds) {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    wall_seconds = seconds;
}

void fake_clock::tick_wall_clock_per_reading() {
    const std::lock_guard<std::mutex> lock(clock_mutex);
    wall_ticks = true;
}
