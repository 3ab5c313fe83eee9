// SPDX-License-Identifier: MIT
// The progress line of the whole update, fed with the engine's reports of a 492000-byte update as
// the controller passes them on, on a clock the test sets: its steps, the pauses of the flag phase,
// its share done and its time left against the time really left, on devices of different speeds.
#include "app/update_progress.h"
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

struct timed_report {
    int64_t atMs;
    QString description;
    unsigned long long percent;
    unsigned long long bytes;
};

QString page_text(const char* what, uint64_t page) {
    return QString::asprintf("%s page[%03llu]", what, static_cast<unsigned long long>(page));
}

// The reports of a normal update in the engine's order, a page taking `eraseMs` to erase and
// `writeMs` to write, with the flag phase's fixed pauses.
std::vector<timed_report> normal_update(int64_t eraseMs, int64_t writeMs) {
    std::vector<timed_report> reports;
    int64_t now = 300; // the engine opens the device first
    reports.push_back({now, page_text("Erase", PAGES + 1), 0, 0});
    now += eraseMs; // the flag's page
    for (uint64_t p = PAGES; p >= 1; --p) {
        now += eraseMs;
        const uint64_t done = (PAGES - p + 1) * 2048;
        reports.push_back(
            {now, page_text("Erase", p), std::min<uint64_t>(100, done * 100 / IMAGE), done});
    }
    for (uint64_t k = 1; k <= PAGES; ++k) {
        const uint64_t done = (k - 1) * 2048;
        reports.push_back({now, page_text("Download", k), done * 100 / IMAGE, done});
        now += writeMs;
    }
    reports.push_back({now, QStringLiteral("Download"), 100, IMAGE});
    now += 2000;
    reports.push_back({now, QStringLiteral("Writing success flag: "), 1, 1});
    reports.push_back({now + 20, page_text("Erase", 2), 0, 0});
    reports.push_back({now + 40, page_text("Download", 1), 0, 0});
    now += 90;
    reports.push_back({now, QStringLiteral("Download"), 100, 4});
    now += 2000;
    reports.push_back({now, QStringLiteral("Success flag written!"), 100, 100});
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
            progress.report(reports[next].description, reports[next].percent, reports[next].bytes);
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
        {0, "Step 1 of 3: Erasing \u00b7 0 % done \u00b7 estimating the time left"},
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
        reports.push_back({flagWritten + 10, QStringLiteral("Upload"), 0, 0});
        reports.push_back({flagWritten + 400, QStringLiteral("Upload"), 50, IMAGE / 2});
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

TEST_F(ProgressLine, AMassEraseIsOneStepWithoutPagesAndAFailureSaysWhereItStopped) {
    progress.begin(IMAGE, true);
    EXPECT_EQ(progress.line(), QString::fromUtf8("Step 1 of 3: Erasing all memory \u00b7 0 % done "
                                                 "\u00b7 estimating the time left"));
    nowMs = 5000;
    progress.report(page_text("Download", 1), 0, 0);
    EXPECT_EQ(progress.step(), 2);
    nowMs = 6000;
    progress.report(page_text("Download", 20), 7, 19 * 2048);
    progress.report(
        QStringLiteral("FAIL Writing firmware, aborting, success flag has not been written! "), 50,
        50);
    EXPECT_EQ(progress.line(), QStringLiteral("Stopped in step 2 of 3: Writing"));
    progress.finish(false);
    EXPECT_EQ(progress.line(), QStringLiteral("Stopped in step 2 of 3: Writing"));
}

} // namespace
