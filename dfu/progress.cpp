// SPDX-License-Identifier: MIT
#include "dfu/progress.h"

#include "core/clock.h"
#include "core/messages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace {

// Turns a byte count into a 25-step text bar, a percentage and a callback, and passes structured
// events to a sink. The position and second of the last drawing are kept in the context, and a
// call that changes neither returns before the callback and the printing. Events bypass that
// check, so a sink sees each one.
constexpr uint64_t BAR_WIDTH = 25;

// A maximum below current means the size is unknown, so the bar stays just short of full.
uint64_t effective_total(uint64_t current, uint64_t maximum) {
    const uint64_t total = maximum < current ? current + 1 : maximum;
    // The total is a divisor in scaled, so 0 of 0 is counted against 1 and shows an empty bar.
    return total == 0 ? 1 : total;
}

// 128-bit products keep huge counts from wrapping.
unsigned __int128 scaled(uint64_t current, uint64_t scale, uint64_t total) {
    return static_cast<unsigned __int128>(current) * scale / total;
}

// position must not exceed BAR_WIDTH, or the fill would run past the array; the caller clamps it.
std::array<char, BAR_WIDTH + 1> build_bar(uint64_t position) {
    // The terminating NUL stays from the zero initialisation.
    std::array<char, BAR_WIDTH + 1> bar{};
    const auto filled_end = bar.begin() + static_cast<std::ptrdiff_t>(position);
    std::fill(bar.begin(), filled_end, '=');
    std::fill(filled_end, bar.begin() + BAR_WIDTH, ' ');
    return bar;
}

} // namespace

void dfu_progress_bar(core_context& ctx, const char* description, uint64_t current,
                      uint64_t maximum) {
    const int64_t second = dfu_wall_seconds(ctx);
    // With 1000 bytes done and a maximum of 0, the total becomes 1001 and the position 25000 /
    // 1001, which is 24. The callback receives this adjusted total, not the maximum passed in.
    const uint64_t total = effective_total(current, maximum);
    const unsigned __int128 filled = scaled(current, BAR_WIDTH, total);
    const uint64_t position = static_cast<uint64_t>(std::min<unsigned __int128>(filled, BAR_WIDTH));
    if (position == ctx.bar_position && second == ctx.bar_second)
        return;
    ctx.bar_position = position;
    ctx.bar_second = second;

    if (ctx.progressCallback != nullptr)
        ctx.progressCallback(description, current, total);

    const std::array<char, BAR_WIDTH + 1> bar = build_bar(position);
    const uint64_t percent =
        static_cast<uint64_t>(std::min<unsigned __int128>(scaled(current, 100, total), 100));
    print_out(ctx, "\r%s\t[%s] %3llu%% %12llu bytes", description, bar.data(),
              static_cast<unsigned long long>(percent), static_cast<unsigned long long>(current));
    // The bar is full once current reaches a known, nonzero maximum, and the newline then ends the
    // line that the carriage returns kept redrawing.
    if (filled >= BAR_WIDTH)
        print_out(ctx, "\n%s done.\n", description);
}

void send_progress_event(core_context& ctx, const progress_event& event) {
    if (ctx.event_sink != nullptr)
        ctx.event_sink(event, ctx.event_user_data);
}

void report_progress(core_context& ctx, const char* description, const progress_event& event) {
    send_progress_event(ctx, event);
    dfu_progress_bar(ctx, description, event.done, event.total);
}
