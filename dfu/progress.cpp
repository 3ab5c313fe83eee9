// SPDX-License-Identifier: MIT
#include "dfu/progress.h"

#include "core/clock.h"
#include "core/messages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

progress_callback_fn progressCallback = nullptr;

namespace {

constexpr uint64_t BAR_WIDTH = 25;

// Process-wide on purpose: a new transfer that starts in the same second and at the same
// position as the last shown report stays quiet.
uint64_t last_position = std::numeric_limits<uint64_t>::max();
int64_t last_second = 0;
// The terminating NUL stays from the zero initialisation.
std::array<char, BAR_WIDTH + 1> bar{};

// A maximum below current means the size is unknown, so the bar stays just short of full.
uint64_t effective_total(uint64_t current, uint64_t maximum) {
    const uint64_t total = maximum < current ? current + 1 : maximum;
    return total == 0 ? 1 : total;
}

// 128-bit products keep huge counts from wrapping.
unsigned __int128 scaled(uint64_t current, uint64_t scale, uint64_t total) {
    return static_cast<unsigned __int128>(current) * scale / total;
}

void build_bar(uint64_t position) {
    const auto filled_end = bar.begin() + static_cast<std::ptrdiff_t>(position);
    std::fill(bar.begin(), filled_end, '=');
    std::fill(filled_end, bar.begin() + BAR_WIDTH, ' ');
}

} // namespace

void register_progress_callback(progress_callback_fn callback) {
    progressCallback = callback;
}

void dfu_progress_bar(const char* description, uint64_t current, uint64_t maximum) {
    const int64_t second = dfu_wall_seconds();
    const uint64_t total = effective_total(current, maximum);
    const unsigned __int128 filled = scaled(current, BAR_WIDTH, total);
    const uint64_t position = static_cast<uint64_t>(std::min<unsigned __int128>(filled, BAR_WIDTH));
    if (position == last_position && second == last_second)
        return;
    last_position = position;
    last_second = second;

    if (progressCallback != nullptr)
        progressCallback(description, current, total);

    build_bar(position);
    const uint64_t percent =
        static_cast<uint64_t>(std::min<unsigned __int128>(scaled(current, 100, total), 100));
    print_out("\r%s\t[%s] %3llu%% %12llu bytes", description, bar.data(),
              static_cast<unsigned long long>(percent), static_cast<unsigned long long>(current));
    if (filled >= BAR_WIDTH)
        print_out("\n%s done.\n", description);
}
