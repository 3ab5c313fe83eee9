// SPDX-License-Identifier: MIT
#include "core/clock.h"

#include <cerrno>
#include <ctime>

namespace {

void system_sleep_ms(uint32_t milliseconds) {
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

int64_t system_wall_seconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

int64_t system_monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

engine_clock current_clock = system_engine_clock();

} // namespace

engine_clock system_engine_clock() {
    return {system_sleep_ms, system_wall_seconds, system_monotonic_ms};
}

engine_clock set_engine_clock(engine_clock clock) {
    const engine_clock previous = current_clock;
    current_clock = clock;
    return previous;
}

void dfu_sleep_ms(uint32_t milliseconds) {
    if (milliseconds != 0)
        current_clock.sleep_ms(milliseconds);
}

int64_t dfu_wall_seconds() {
    return current_clock.wall_seconds();
}

int64_t dfu_monotonic_ms() {
    return current_clock.monotonic_ms();
}
