// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Every wait and every wall-clock reading of the engine goes through its context's clock, so that
// tests can put the engine on a simulated clock instead of really waiting.
struct engine_clock {
    void (*sleep_ms)(uint32_t milliseconds);
    int64_t (*wall_seconds)();
    int64_t (*monotonic_ms)();
};

engine_clock system_engine_clock();

struct core_context;

// Sleeps t / 1000 s plus (t mod 1000) ms in one call; 0 does not sleep.
void dfu_sleep_ms(const core_context& ctx, uint32_t milliseconds);
int64_t dfu_wall_seconds(const core_context& ctx);
int64_t dfu_monotonic_ms(const core_context& ctx);
