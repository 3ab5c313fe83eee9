// SPDX-License-Identifier: MIT
// The progress line of the whole update, fed with the engine's progress events of a 492000-byte
// update as the controller passes them on, on a clock the test sets: its steps, the pauses of the
// flag phase, its share done and its time left against the time really left, on devices of
// different speeds.
#include "app/update_progress.h"
#include "product/tolvekstation.h"
#include "qt_printing.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint64_t IMAGE = 492000;
constexpr uint64_t PAGES = 241;
constexpr uint32_t PAGE = 2048;

struct timed_report {
    int64_t atMs;
    progress_event event;
};

uint32_t page_address(uint64_t page) {
    return TOLVEK_FLASH_START + static_cast<uint32_t>(page - 1) * PAGE;
}

// The events of a normal update in the engine's order, a page taking `eraseMs` to erase and
// `writeMs` to write, with the flag phase's fixed pauses.
std::vector<timed_report> normal_update(int64_t eraseMs, int64_t writeMs) {
    std::vector<timed_report> reports;
    int64_t now = 300; // the engine opens the device first
    reports.push_back({now, {progress_phase::erase, TOLVEK_FLASH_START, 0, IMAGE}});
    now += eraseMs; // the flag's page
    for (uint64_t p = PAGES; p >= 1; --p) {
        now += eraseMs;
        const uint64_t done = (PAGES - p + 1) * PAGE;
        reports.push_back({now, {progress_phase::erase, page_address(p), done, IMAGE}});
    }
    for (uint64_t k = 1; k <= PAGES; ++k) {
        const uint64_t done = (k - 1) * PAGE;
        reports.push_back({now, {progress_phase::write, page_address(k), done, IMAGE}});
        now += writeMs;
    }
    reports.push_back({now, {progress_phase::write, TOLVEK_FLASH_START, IMAGE, IMAGE}});
    reports.push_back({now, {progress_phase::flag_pause, FLAG_PAGE_ADDRESS, 0, 2000}});
    now += 2000;
    reports.push_back({now, {progress_phase::flag, FLAG_PAGE_ADDRESS, 1, 100}});
    reports.push_back({now + 20, {progress_phase::erase, FLAG_PAGE_ADDRESS, 0, 4}});
    reports.push_back({now + 40, {progress_phase::write, FLAG_PAGE_ADDRESS, 0, 4}});
    now += 90;
    reports.push_back({now, {progress_phase::write, FLAG_PAGE_ADDRESS, 4, 4}});
    reports.push_back({now, {progress_phase::flag_pause, FLAG_PAGE_ADDRESS, 0, 2000}});
    now += 2000;
    reports.push_back({now, {progress_phase::flag, FLAG_PAGE_ADDRESS, 100, 100}});
    return reports;
}

class ProgressLine : public ::testing::Test {
  protected:
    void SetUp() override {
        progress.setClock([this] { return nowMs; });
    }

    // Feeds the reports up to `untilMs` and sets the clock there.
    void play(const std::vector<timed_report>& reports, int64_t untilMs) {
        for (; next < reports.size() && reports[next].atMs <= untilMs; ++next) {
            nowMs = reports[next].atMs;
            progress.report(reports[next].event);
        }
        nowMs = untilMs;
        progress.refresh(); // the line's own timer
    }

    int64_t nowMs = 0;
    std::size_t next = 0;
    UpdateProgress progress;
};

TEST_F(ProgressLine, NamesEachStepAndThePausesOfTheFlagPhase) {
    const std::vector<timed_report> reports = normal_update(25, 60);
    struct step_row {
        int64_t atMs;
        const char* starts;
    };
    const int64_t written = 300 + 242 * 25 + 241 * 60;
    const step_row rows[] = {
        {0, "Step 1 of 3: Erasing \u00b7 0% done \u00b7 estimating the time left"},
        {1000, "Step 1 of 3: Erasing \u00b7 "},
        {written - 1000, "Step 2 of 3: Writing \u00b7 "},
        {written + 500, "Step 3 of 3: Storing the success flag (a fixed 2 s pause before it is "
                        "written) \u00b7 "},
        {written + 2050, "Step 3 of 3: Storing the success flag \u00b7 "},
        {written + 2500, "Step 3 of 3: Storing the success flag (a fixed 2 s pause before it is "
                         "confirmed) \u00b7 "},
        {written + 5000, "All 3 steps done"},
    };
    progress.begin(IMAGE, false);
    int lastShare = 0;
    for (const step_row& row : rows) {
        SCOPED_TRACE(row.atMs);
        play(reports, row.atMs);
        EXPECT_TRUE(progress.line().startsWith(QString::fromUtf8(row.starts)))
            << progress.line().toStdString();
        EXPECT_GE(progress.share(), lastShare);
        lastShare = progress.share();
    }
    EXPECT_EQ(progress.share(), 100);
}

// The time left from 10 % of the update on stays within 15 % of the time really left, whether the
// device is as fast as its class or slower; in its first second it is not guessed at.
TEST_F(ProgressLine, TimeLeftFollowsTheTimeReallyLeft) {
    struct speed_row {
        const char* device;
        int64_t eraseMs;
        int64_t writeMs;
    };
    const speed_row rows[] = {
        {"as its class", 25, 60}, {"a third slower", 33, 80}, {"a fifth faster", 20, 48}};
    for (const speed_row& row : rows) {
        SCOPED_TRACE(row.device);
        next = 0;
        const std::vector<timed_report> reports = normal_update(row.eraseMs, row.writeMs);
        const int64_t endMs = reports.back().atMs;
        progress.begin(IMAGE, false);

        play(reports, 1000);
        EXPECT_LT(progress.secondsLeft(), 0) << "a guess in the first second";
        EXPECT_TRUE(progress.line().endsWith(QLatin1String("estimating the time left")));
        for (const double share : {0.10, 0.50, 0.90}) {
            const int64_t atMs = static_cast<int64_t>(static_cast<double>(endMs) * share);
            play(reports, atMs);
            const double reallyLeft = static_cast<double>(endMs - atMs) / 1000.0;
            EXPECT_NEAR(progress.secondsLeft(), reallyLeft, reallyLeft * 0.15)
                << "at " << share * 100 << " %";
        }
        play(reports, endMs);
        progress.finish(true);
    }
}

// After the flag, the read-back's uploads are counted without being a step of their own; the line
// reaches 100 % only with the verdict, and a device that holds something else is said so.
TEST_F(ProgressLine, TheReadBackFollowsTheStepsAndEndsTheUpdate) {
    for (const bool matches : {true, false}) {
        SCOPED_TRACE(matches ? "read back as written" : "read back different");
        next = 0;
        std::vector<timed_report> reports = normal_update(25, 60);
        const int64_t flagWritten = reports.back().atMs;
        reports.push_back(
            {flagWritten + 10, {progress_phase::upload, TOLVEK_FLASH_START, 0, IMAGE}});
        reports.push_back(
            {flagWritten + 400, {progress_phase::upload, TOLVEK_FLASH_START, IMAGE / 2, IMAGE}});
        progress.begin(IMAGE, false, true);

        play(reports, flagWritten);
        EXPECT_TRUE(progress.line().startsWith(
            QString::fromUtf8("All 3 steps done, checking: reading the firmware back \u00b7 ")))
            << progress.line().toStdString();
        EXPECT_TRUE(progress.running());
        const int atFlag = progress.share();
        play(reports, flagWritten + 400);
        EXPECT_GE(progress.share(), atFlag);
        EXPECT_LT(progress.share(), 100);
        EXPECT_EQ(progress.step(), 3);
        EXPECT_LT(progress.secondsLeft(), 1.0);

        progress.finish(matches);
        EXPECT_EQ(progress.line(),
                  matches
                      ? QStringLiteral("All 3 steps done")
                      : QStringLiteral("All 3 steps done, but the device does not hold the file"));
        EXPECT_EQ(progress.share() == 100, matches);
    }
}

// A call without a progress callback (a row of several devices, a batch run) sends no flag
// reports and takes no pauses: the line never promises them, the share does not wait for them,
// and the read-back's first upload ends the flag's step.
TEST_F(ProgressLine, WithoutTheFlagsReportsTheReadBackEndsTheStepAndNoPauseIsPromised) {
    std::vector<timed_report> reports;
    for (const timed_report& report : normal_update(25, 60))
        if (report.event.phase != progress_phase::flag &&
            report.event.phase != progress_phase::flag_pause)
            reports.push_back(report);
    const int64_t flagWritten = reports.back().atMs;
    reports.push_back({flagWritten + 10, {progress_phase::upload, TOLVEK_FLASH_START, 0, IMAGE}});
    progress.begin(IMAGE, false, true, false);

    play(reports, flagWritten);
    EXPECT_EQ(progress.line().indexOf(QStringLiteral("pause")), -1)
        << progress.line().toStdString();
    EXPECT_GE(progress.share(), 95);
    play(reports, flagWritten + 10);
    EXPECT_TRUE(progress.line().startsWith(
        QString::fromUtf8("All 3 steps done, checking: reading the firmware back \u00b7 ")))
        << progress.line().toStdString();
}

TEST_F(ProgressLine, AMassEraseIsOneStepWithoutPagesAndAFailureSaysWhereItStopped) {
    progress.begin(IMAGE, true);
    EXPECT_EQ(progress.line(), QString::fromUtf8("Step 1 of 3: Erasing all memory \u00b7 0% done "
                                                 "\u00b7 estimating the time left"));
    nowMs = 5000;
    progress.report({progress_phase::write, page_address(1), 0, IMAGE});
    EXPECT_EQ(progress.step(), 2);
    nowMs = 6000;
    progress.report({progress_phase::write, page_address(20), 19 * PAGE, IMAGE});
    progress.finish(false);
    EXPECT_EQ(progress.line(), QStringLiteral("Stopped in step 2 of 3: Writing"));
}

} // namespace
