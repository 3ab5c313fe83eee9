// SPDX-License-Identifier: MIT
#include "dfu/busy_limit.h"
#include "core/context.h"

#include "core/messages.h"
#include "dfu/requests.h"

#include <algorithm>

// Reports an exceeded busy limit and clips waits to the deadline: with 2000 ms left, a 5000 ms
// request sleeps 2000, and after the deadline it does not sleep.
void report_busy_limit(core_context& ctx, uint8_t state) {
    print_err(ctx, "Device stayed in state %s for more than %d seconds, giving up\n",
              dfu_state_name_or_unknown(state), static_cast<int>(BUSY_LIMIT_MS / 1000));
}

void busy_deadline::sleep_within(uint32_t milliseconds) const {
    const int64_t remaining = end_ms_ - dfu_monotonic_ms(ctx_);
    if (remaining > 0)
        dfu_sleep_ms(ctx_, static_cast<uint32_t>(std::min<int64_t>(milliseconds, remaining)));
}
