// SPDX-License-Identifier: MIT
#pragma once

// Clocks that the benchmarks read.
#include <chrono>
#include <ctime>

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of the calling thread: the engine's own work and libusb's, not the simulated device's,
// which runs on a thread of its own.
inline double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
