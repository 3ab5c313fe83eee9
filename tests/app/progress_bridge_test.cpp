// SPDX-License-Identifier: MIT
// The engine's progress callback as the application installs it: what it turns a report into
// and where that report arrives.
#include "app/dfu_updater.h"
#include "app/progress_bridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <thread>

namespace {

class ProgressBridge : public ::testing::Test {
  protected:
    DFUUpdater updater;
    QSignalSpy reports{&updater, &DFUUpdater::progressUpdated};

    void SetUp() override { gDfuUpdaterInstance = &updater; }
};

TEST_F(ProgressBridge, ReportsDescriptionTruncatedPercentageAndBytes) {
    struct case_row {
        const char* description;
        uint64_t current;
        uint64_t total;
        QString text;
        unsigned long long percent;
    };
    const case_row cases[] = {
        {"Download page[001]", 0, 1000, QStringLiteral("Download page[001]"), 0},
        {"Download page[001]", 999, 1000, QStringLiteral("Download page[001]"), 99},
        {"Download", 1000, 1000, QStringLiteral("Download"), 100},
        {nullptr, 5, 10, QString(), 50},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.text.toStdString() + " " + std::to_string(row.current));
        reports.clear();

        dfu_progress_callback(row.description, row.current, row.total);
        QCoreApplication::processEvents();

        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.first().at(0).toString(), row.text);
        EXPECT_EQ(reports.first().at(1).toULongLong(), row.percent);
        EXPECT_EQ(reports.first().at(2).toULongLong(), row.current);
    }
}

TEST_F(ProgressBridge, DropsReportsWhileNoControllerIsSet) {
    gDfuUpdaterInstance = nullptr;

    dfu_progress_callback("Download", 1, 2);
    QCoreApplication::processEvents();

    EXPECT_EQ(reports.size(), 0);
}

// The engine reports from the update's worker thread; the window may only be touched from the
// GUI thread, where the report must arrive, after the reporting thread went on.
TEST_F(ProgressBridge, ReportsFromAnotherThreadArriveOnTheGuiThread) {
    QThread* arrivedOn = nullptr;
    QObject::connect(
        &updater, &DFUUpdater::progressUpdated, &updater,
        [&] { arrivedOn = QThread::currentThread(); }, Qt::DirectConnection);

    std::thread engine([] { dfu_progress_callback("Download page[002]", 2048, 4096); });
    engine.join();
    EXPECT_EQ(reports.size(), 0) << "delivered on the reporting thread";
    QCoreApplication::processEvents();

    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(arrivedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(reports.first().at(0).toString(), QStringLiteral("Download page[002]"));
    EXPECT_EQ(reports.first().at(1).toULongLong(), 50u);
    EXPECT_EQ(reports.first().at(2).toULongLong(), 2048u);
}

} // namespace
