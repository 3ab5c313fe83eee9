// SPDX-License-Identifier: MIT
// Many updates in a row through the controller in one process, against one simulated TolvekStation
// PRO that fails every tenth of them in another way: every update ends as it should, the process
// holds no more descriptors or threads after the last than after the first, and after a warm-up
// its heap does not grow with the updates.
#include "controller_fixture.h"
#include "heap_count.h"
#include "process_resources.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <cstdio>
#include <string>

namespace {

constexpr int UPDATES = 200;
constexpr int FAULT_EVERY = 10;
// Three whole pages and a part page: small, yet every phase of an update is there.
constexpr uint32_t IMAGE_BYTES = 3 * PAGE + 500;
// One normal update of that image sends this many status requests and this many downloads; a
// fault hits one of them after the run's first status request, inside a phase, and so fails the
// update.
constexpr uint32_t STATUS_REQUESTS = 34;
constexpr uint32_t DOWNLOADS = 16;
// The heap is measured from the end of a warm-up on: by then every kind of fault has failed
// updates several times, so what happens once (a cached text, a table that grows to its final
// size, the first failure on a path) is behind it, and only what each update leaves counts.
constexpr int WARM_UP_UPDATES = UPDATES / 2;
// What the heap may grow by per update after the warm-up, on average: the heap after a normal
// update wanders by a few hundred bytes either way, which spread over the updates measured stays
// well below this. One allocation left behind by every update, even the smallest glibc hands out
// (24 usable bytes) or 16 bytes that AddressSanitizer counts, exceeds it. The heap is counted as
// the program allocates and frees (heap_count.h), so the allocator's caches do not show.
constexpr double MAX_HEAP_GROWTH_PER_UPDATE = 8.0;
constexpr int SETTLE_TIMEOUT_MS = 5000;

struct process_figures {
    size_t descriptors;
    size_t threads;
    uint64_t heapBytes;
    uint64_t residentKib;
};

void print(const char* when, const process_figures& f) {
    std::printf("%s: %zu descriptors, %zu threads, %llu heap bytes in use, VmRSS %llu KiB\n", when,
                f.descriptors, f.threads, static_cast<unsigned long long>(f.heapBytes),
                static_cast<unsigned long long>(f.residentKib));
    std::fflush(stdout);
}

// The fault of the n-th faulty update: each kind in turn, each time on a request further on. A
// request never answered would wait for the engine's timeout in real time, so there is none
// here. Nor does the device leave the bus: it would come back through a new device node, which
// the bench keeps for good, so it answers as gone and stays.
sim::fault nth_fault(int n) {
    const auto later = [n](uint32_t requests) { return static_cast<uint32_t>(n * 7) % requests; };
    switch (n % 4) {
    case 0: // the status request stalls once more than the engine retries it
        return {sim::dfu_getstatus, sim::fault_effect::stall, 1 + later(STATUS_REQUESTS - 1), 4, 0};
    case 1:
        return {sim::dfu_getstatus, sim::fault_effect::short_reply, 1 + later(STATUS_REQUESTS - 1),
                1, 3};
    case 2:
        return {sim::dfu_getstatus, sim::fault_effect::no_device, 1 + later(STATUS_REQUESTS - 1), 1,
                0};
    default: // the device refuses a command or a data block
        return {sim::dfu_dnload, sim::fault_effect::stall, later(DOWNLOADS), 1, 0};
    }
}

class Soak : public controller_fixture {
  protected:
    sim::dfuse_device* device = nullptr;

    void SetUp() override {
        // GLib's slice allocator keeps magazines of its own per thread, which grow by a few
        // KiB over the updates and would show in the count: its blocks must come from malloc.
        // GLib reads the setting once, before a test could set it.
        ASSERT_EQ(qgetenv("G_SLICE"), QByteArray("always-malloc"))
            << "run with G_SLICE=always-malloc, as ctest does";
        controller_fixture::SetUp();
        sim::dfuse_config config = fast_tolvekstation();
        config.request_limit = UPDATES * 200;
        device = &plug(config);
        // The device's logs would grow with every update: only the application and the engine
        // are measured.
        device->set_logging(false);
    }

    // Once the last update's thread and handles are gone. The fake clock's record of the sleeps
    // and the fixture's record of the status lines grow with every update: they go first.
    process_figures settleAndMeasure() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool settled = QTest::qWaitFor(
            [&] { return bus.open_handles(*device) == 0 && !thread_runs("QThread"); },
            SETTLE_TIMEOUT_MS);
        EXPECT_TRUE(settled) << bus.open_handles(*device)
                             << " handles still open, or the update's thread still runs";
        clock.forget_sleeps();
        statuses.clear();
        return {open_descriptors().size(), thread_ids().size(), live_heap_bytes(), resident_kib()};
    }
};

TEST_F(Soak, TwoHundredUpdatesWithEveryTenthFailingLeaveNothingBehind) {
    const bytes images[] = {raw_image(IMAGE_BYTES), bytes(IMAGE_BYTES, 0x5A)};
    const QString paths[] = {QString::fromStdString(stored(images[0], "a.bin")),
                             QString::fromStdString(stored(images[1], "b.bin"))};
    process_figures first{};
    process_figures warm{};
    for (int n = 1; n <= UPDATES; ++n) {
        SCOPED_TRACE("update " + std::to_string(n));
        // The tenth of every ten but half-way, so that the first and the last update are normal
        // ones and leave the same state behind: the status line and the last error.
        const bool faulty = n % FAULT_EVERY == FAULT_EVERY / 2;
        if (faulty)
            device->inject(nth_fault(n / FAULT_EVERY));
        // The images take turns, so each update shows that it wrote its own.
        const bytes& image = images[n % 2];

        const completion done = update(paths[n % 2], false);

        ASSERT_TRUE(done.arrived) << "the update did not end";
        if (faulty) {
            EXPECT_NE(done.result, 0);
            EXPECT_TRUE(!holds_flag(*device) || holds_update(*device, image))
                << "the success flag marks an image that was not written whole";
            device->clear_faults();
        } else {
            EXPECT_EQ(done.result, 0) << done.engineError.toStdString();
            EXPECT_TRUE(holds_update(*device, image));
        }
        if (n == 1)
            first = settleAndMeasure();
        if (n == WARM_UP_UPDATES)
            warm = settleAndMeasure();
    }
    const process_figures last = settleAndMeasure();

    print("after the first update", first);
    print("after the warm-up", warm);
    print("after the last update", last);
    const double growth_per_update =
        (static_cast<double>(last.heapBytes) - static_cast<double>(warm.heapBytes)) /
        (UPDATES - WARM_UP_UPDATES);
    std::printf("heap growth after the warm-up: %.2f bytes per update\n", growth_per_update);
    EXPECT_EQ(last.descriptors, first.descriptors);
    EXPECT_EQ(last.threads, first.threads);
    EXPECT_LE(growth_per_update, MAX_HEAP_GROWTH_PER_UPDATE);
}

} // namespace
