// SPDX-License-Identifier: MIT
#pragma once

#include "core/clock.h"
#include "core/context.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Puts an engine context on a simulated clock while it lives: sleeps return at once and are
// recorded, and time moves only by what the engine slept (plus an optional step per reading, so
// that loops that never sleep still see time pass). An engine that sleeps more than a day of
// simulated time, or ten million times, is taken to be stuck in a loop: the sleep throws
// std::runtime_error, which the test framework reports with that reason. The simulated time is
// the process's, so one fake clock lives at a time.
class fake_clock {
  public:
    // On the default engine context, which dfumain runs on.
    explicit fake_clock(int64_t ms_per_reading = 0);
    explicit fake_clock(core_context& ctx, int64_t ms_per_reading = 0);
    ~fake_clock();
    fake_clock(const fake_clock&) = delete;
    fake_clock& operator=(const fake_clock&) = delete;

    // Every sleep the engine asked for, in milliseconds, in order.
    std::vector<uint32_t> sleeps() const;
    uint64_t total_slept_ms() const;
    // Drops the record of sleeps so far, with the memory it took: a long run grows it otherwise.
    // Simulated time goes on from where it is.
    void forget_sleeps();
    void set_wall_seconds(int64_t seconds);
    // Every wall-clock reading returns the next second, so no progress report is held back.
    void tick_wall_clock_per_reading();
    // Runs `action` once, on the engine's thread, when the engine has slept `count` times: an
    // event that comes while the engine waits, at the same point of every run.
    void after_sleeps(size_t count, std::function<void()> action);

  private:
    core_context& ctx_;
    engine_clock previous_;
};
