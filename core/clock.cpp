// SPDX-License-Identifier: MIT
#include "core/clock.h"

#include "core/context.h"

#include <cerrno>
#include <ctime>

namespace {

// Supplies the system clock and the wrappers that reach whichever clock a context carries. The
// three system functions are bundled by system_engine_clock, so replacing a context's clock
// redirects every wait and reading made through the wrappers.
void system_sleep_ms(uint32_t milliseconds) {
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    // A signal ends nanosleep early and leaves the unslept time in remaining; sleeping again for
    // just that keeps the total as requested.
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

} // namespace

engine_clock system_engine_clock() {
    return {system_sleep_ms, system_wall_seconds, system_monotonic_ms};
}

void dfu_sleep_ms(const core_context& ctx, uint32_t milliseconds) {
    if (milliseconds != 0)
        ctx.clock.sleep_ms(milliseconds);
}

int64_t dfu_wall_seconds(const core_context& ctx) {
    return ctx.clock.wall_seconds();
}

int64_t dfu_monotonic_ms(const core_context& ctx) {
    return ctx.clock.monotonic_ms();
}
