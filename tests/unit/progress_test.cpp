// SPDX-License-Identifier: MIT
#include "core/context.h"
#include "dfu/progress.h"
#include "support/capture.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Checks what the progress bar prints and what it hands to the progress callback. Each test calls
// the fixture's report(), which captures the standard output of one dfu_progress_bar call, while
// record_report appends the callback's arguments to the shared reports vector. SetUp empties that
// vector and sets the fake clock, because whether a repeated report is shown depends on the second
// in which it comes.
struct progress_report {
    std::string description;
    uint64_t current;
    uint64_t total;

    // EXPECT_EQ on whole vectors of reports needs this comparison.
    bool operator==(const progress_report& other) const {
        return description == other.description && current == other.current && total == other.total;
    }
};

// The callback's arguments carry no pointer back to the test, so its records go to a variable at
// file level.
std::vector<progress_report> reports;

void record_report(const char* description, uint64_t current, uint64_t total) {
    reports.push_back({description, current, total});
}

constexpr uint64_t max_count = std::numeric_limits<uint64_t>::max();

// The bar has 25 places, so one place stands for 4 percent.
const std::string empty_bar = "[                         ]";
const std::string full_bar = "[=========================]";

// Callers pass the numbers already padded: the percentage to 3 characters, the count to at least
// 12.
std::string line(const std::string& bar, const char* percent, const char* current) {
    return "\rDownload\t" + bar + " " + percent + "% " + current + " bytes";
}

const std::string done_line = "\nDownload done.\n";

class ProgressBarTest : public testing::Test {
  protected:
    void SetUp() override {
        clock_.set_wall_seconds(now_);
        reports.clear();
        ctx_.progressCallback = record_report;
    }

    std::string report(uint64_t current, uint64_t maximum) {
        const output_capture capture;
        dfu_progress_bar(ctx_, "Download", current, maximum);
        return capture.stdout_text();
    }

    // Must stay declared before clock_, whose initialiser uses it; members are built in order of
    // declaration.
    core_context ctx_;
    fake_clock clock_{ctx_};
    int64_t now_ = 1000;
};

struct first_report_case {
    uint64_t current;
    uint64_t maximum;
    std::string text;
    uint64_t total;
};

// Readable names for the cases in test listings.
void PrintTo(const first_report_case& c, std::ostream* out) {
    *out << c.current << "_of_" << c.maximum;
}

class FirstReportTest : public ProgressBarTest,
                        public testing::WithParamInterface<first_report_case> {};

TEST_P(FirstReportTest, PrintsBarAndPassesEffectiveTotal) {
    const first_report_case& param = GetParam();
    // The total is the maximum unless that is zero or below the current count; then it is the
    // count plus one. So 5 of 3 is shown as 5 of 6: 5*25/6 gives 20 places and 5*100/6 gives 83
    // percent, both rounded down.
    EXPECT_EQ(report(param.current, param.maximum), param.text);
    EXPECT_EQ(reports, (std::vector<progress_report>{{"Download", param.current, param.total}}));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, FirstReportTest,
    testing::Values(
        first_report_case{0, 0, line(empty_bar, "  0", "           0"), 1},
        first_report_case{0, 1, line(empty_bar, "  0", "           0"), 1},
        first_report_case{5, 3, line("[====================     ]", " 83", "           5"), 6},
        first_report_case{24, 100, line("[======                   ]", " 24", "          24"), 100},
        first_report_case{100, 100, line(full_bar, "100", "         100") + done_line, 100},
        // Counts whose products with 25 and 100 do not fit in 64 bits.
        first_report_case{max_count / 2, max_count,
                          line("[============             ]", " 49", "9223372036854775807"),
                          max_count},
        first_report_case{max_count - 1, 0,
                          line("[======================== ]", " 99", "18446744073709551614"),
                          max_count},
        first_report_case{max_count, max_count,
                          line(full_bar, "100", "18446744073709551615") + done_line, max_count}));

TEST_F(ProgressBarTest, SamePositionInSameSecondIsSkipped) {
    EXPECT_NE(report(24, 100), "");
    // 24 and 25 of 100 both fill 6 places, so the second report neither prints nor reaches the
    // callback. 28 fills 7 and is shown in the same second.
    EXPECT_EQ(report(25, 100), "");
    EXPECT_EQ(report(28, 100), line("[=======                  ]", " 28", "          28"));
    EXPECT_EQ(reports,
              (std::vector<progress_report>{{"Download", 24, 100}, {"Download", 28, 100}}));
}

TEST_F(ProgressBarTest, SameReportInLaterSecondIsShownAgain) {
    const std::string first = report(24, 100);
    // Only the second changes here, which is enough to repeat the same position.
    clock_.set_wall_seconds(++now_);
    EXPECT_EQ(report(24, 100), first);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ProgressBarTest, DoneLineOnlyOncePerSecond) {
    EXPECT_EQ(report(100, 100), line(full_bar, "100", "         100") + done_line);
    // The finished bar follows the same rule, so its closing line and callback are not repeated
    // either.
    EXPECT_EQ(report(100, 100), "");
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ProgressBarTest, FirstReportAtSecondZeroIsShown) {
    // Position 0 in second 0 is what zeroed remembered values would look like; it must not pass
    // for a report already shown.
    clock_.set_wall_seconds(0);
    EXPECT_EQ(report(0, 0), line(empty_bar, "  0", "           0"));
}

TEST_F(ProgressBarTest, WithoutCallbackBarIsPrintedAllTheSame) {
    ctx_.progressCallback = nullptr;
    // 50*25/100 is 12.5, rounded down to 12 places.
    EXPECT_EQ(report(50, 100), line("[============             ]", " 50", "          50"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(ProgressBarTest, QuietAndVerboseChangeNothing) {
    ctx_.quiet = true;
    ctx_.verbose = 3;
    EXPECT_EQ(report(50, 100), line("[============             ]", " 50", "          50"));
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace
