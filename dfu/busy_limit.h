// SPDX-License-Identifier: MIT
#pragma once

#include "core/clock.h"
#include "core/context.h"

#include <cstdint>

// A device that never leaves a busy or manifestation state must not hang an update for ever.
// Status loops give up after this long on the engine clock: far beyond any real erase, write or
// manifestation, yet short enough for a user watching a frozen bar.
constexpr int64_t BUSY_LIMIT_MS = 10 * 60 * 1000;

// A device may ask for no wait at all while it stays busy: the host still leaves it this long
// between status requests instead of flooding it.
constexpr uint32_t MIN_POLL_INTERVAL_MS = 5;

class busy_deadline {
  public:
    explicit busy_deadline(const core_context& ctx)
        : ctx_(ctx), end_ms_(dfu_monotonic_ms(ctx) + BUSY_LIMIT_MS) {}
    bool expired() const { return dfu_monotonic_ms(ctx_) >= end_ms_; }
    // Sleeps `milliseconds`, but never past the deadline: one poll timeout of a misbehaving
    // device (up to 4.6 hours) must not outlast the limit.
    void sleep_within(uint32_t milliseconds) const;

  private:
    const core_context& ctx_;
    int64_t end_ms_;
};

// Says on standard error that the device stayed in `state` past the limit.
void report_busy_limit(core_context& ctx, uint8_t state);
