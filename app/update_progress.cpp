// SPDX-License-Identifier: MIT
#include "app/update_progress.h"

#include "product/tolvekstation.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr double PAGE_BYTES = 2048;
// What a 2 KiB page costs on the TolvekStation, with the requests around it: 20 ms to erase and
// 50 ms to program, each plus the status polls and their margin.
constexpr double ERASE_PAGE_SECONDS = 0.025;
constexpr double WRITE_PAGE_SECONDS = 0.060;
// Reading a page back is one 2 KiB transfer without any flash work: about a millisecond.
constexpr double UPLOAD_PAGE_SECONDS = 0.001;
// The engine pauses before each of its two reports of the flag phase.
constexpr double FLAG_PAUSE_SECONDS = FLAG_REPORT_DELAY_MS / 1000.0;
constexpr double FLAG_WRITE_SECONDS = 0.1;
// Before this much time and work the speed is mostly noise: the line says it is estimating.
constexpr int64_t SETTLING_MS = 1500;
constexpr double SETTLING_WORK_SECONDS = 0.5;
// How quickly the shown end follows a new estimate.
constexpr double SMOOTHING_MS = 2000;

// Whole seconds count down calmly; above a minute and a half, steps of ten seconds, above ten
// minutes whole minutes.
int roundedSeconds(double seconds) {
    const int whole = static_cast<int>(std::lround(seconds));
    if (whole <= 90)
        return whole;
    if (whole <= 600)
        return (whole + 9) / 10 * 10;
    return (whole + 59) / 60 * 60;
}

} // namespace

UpdateProgress::UpdateProgress(QObject* parent) : QObject(parent) {
    m_monotonic.start();
    m_clock = [this] { return m_monotonic.elapsed(); };
}

void UpdateProgress::setClock(Clock clock) {
    m_clock = std::move(clock);
}

int UpdateProgress::step() const {
    return m_outcome == Outcome::Idle ? 0 : std::min(static_cast<int>(m_current) + 1, stepCount());
}

int UpdateProgress::stepCount() const {
    return static_cast<int>(m_plan.size()) - (readsBack() ? 1 : 0);
}

bool UpdateProgress::readsBack() const {
    return !m_plan.empty() && m_plan.back().phase == Phase::ReadingBack;
}

double UpdateProgress::flagPhaseSeconds() const {
    return 2 * m_flagPauseSeconds + FLAG_WRITE_SECONDS;
}

void UpdateProgress::begin(int64_t imageBytes, bool eraseAll, bool readBack, bool flagPauses) {
    m_flagPauseSeconds = flagPauses ? FLAG_PAUSE_SECONDS : 0.0;
    const double pages =
        std::ceil(static_cast<double>(std::max<int64_t>(imageBytes, 0)) / PAGE_BYTES);
    m_pages = pages;
    // Erasing page by page also erases the flag's page first.
    m_plan = {eraseAll ? PlannedPhase{Phase::ErasingAll, 0, 0}
                       : PlannedPhase{Phase::Erasing, ERASE_PAGE_SECONDS, pages + 1},
              {Phase::Writing, WRITE_PAGE_SECONDS, pages},
              {Phase::StoringFlag, 0, 0}};
    if (readBack)
        m_plan.push_back({Phase::ReadingBack, UPLOAD_PAGE_SECONDS, pages});
    m_current = 0;
    m_outcome = Outcome::Running;
    m_pagesDone = 0;
    m_pageWorkSeconds = 0;
    m_pageWorkMeasured = 0;
    m_lastPageReport = -1;
    m_firstReport = -1;
    m_endEstimate = -1;
    m_share = 0;
    m_secondsLeft = -1;
    m_line.clear(); // a new update is news even where its line equals the last one's
    refresh();
}

void UpdateProgress::report(const progress_event& event) {
    if (m_outcome != Outcome::Running)
        return;
    const int64_t now = m_clock();
    if (m_firstReport < 0)
        m_firstReport = now;
    const Phase phase = m_plan[m_current].phase;
    const double imagePages = m_plan[phaseIndex(Phase::Writing)].pages;
    const bool whole = event.done == event.total;
    const double pagesDone = static_cast<double>(event.done) / PAGE_BYTES;
    if (phase == Phase::ReadingBack) {
        // The image's upload, then the flag's four bytes, which add nothing to count.
        if (event.phase == progress_phase::upload && event.address != FLAG_PAGE_ADDRESS)
            countPages(pagesDone, now);
    } else if (phase == Phase::StoringFlag) {
        // Without a progress callback the engine sends no flag reports: the read-back's first
        // upload then ends the flag's phase.
        if (event.phase == progress_phase::upload && readsBack()) {
            enter(Phase::ReadingBack, now);
            countPages(pagesDone, now);
        } else if (event.phase == progress_phase::flag && whole) {
            if (!readsBack()) {
                finish(true);
                return;
            }
            enter(Phase::ReadingBack, now);
        } else if (event.phase == progress_phase::flag) {
            enterFlagStage(FlagStage::WritingFlag, now);
        } else if (event.phase == progress_phase::write && whole) {
            enterFlagStage(FlagStage::PauseBeforeConfirmation, now);
        }
    } else if (event.phase == progress_phase::erase || event.phase == progress_phase::skip) {
        // Reported after each erase; the flag's page went before the first.
        const double erased = pagesDone + (event.done > 0 ? 1 : 0);
        countPages(std::min(erased, m_plan[m_current].pages), now);
    } else if (event.phase == progress_phase::write) {
        if (phase != Phase::Writing)
            enter(Phase::Writing, now);
        countPages(whole ? imagePages : pagesDone, now);
        if (whole)
            enter(Phase::StoringFlag, now);
    }
    estimate(now);
}

void UpdateProgress::finish(bool succeeded) {
    if (m_outcome != Outcome::Running)
        return;
    m_outcome = succeeded ? Outcome::Succeeded : Outcome::Failed;
    if (succeeded) {
        m_share = 100;
        m_secondsLeft = 0;
    }
    refresh();
}

std::size_t UpdateProgress::phaseIndex(Phase phase) const {
    const auto found = std::find_if(m_plan.begin(), m_plan.end(),
                                    [phase](const PlannedPhase& p) { return p.phase == phase; });
    return static_cast<std::size_t>(found - m_plan.begin());
}

// Phases are only ever entered forwards; what the reports skipped of the one left counts as done.
void UpdateProgress::enter(Phase phase, int64_t now) {
    const std::size_t next = phaseIndex(phase);
    if (next >= m_plan.size() || next <= m_current)
        return;
    if (m_plan[m_current].pages > 0)
        countPages(m_plan[m_current].pages, now);
    m_current = next;
    m_pagesDone = 0;
    // Pages are timed from report to report: a phase without reports (a mass erase, the flag's
    // pauses) breaks the chain.
    if (m_plan[next].pages == 0)
        m_lastPageReport = -1;
    if (phase == Phase::StoringFlag)
        enterFlagStage(FlagStage::PauseBeforeFlag, now);
}

void UpdateProgress::enterFlagStage(FlagStage stage, int64_t now) {
    m_flagStage = stage;
    m_flagStageStart = now;
}

void UpdateProgress::countPages(double pagesDone, int64_t now) {
    const double pageSeconds = m_plan[m_current].pageSeconds;
    const double added = std::max(0.0, pagesDone - m_pagesDone);
    if (m_lastPageReport >= 0) {
        m_pageWorkMeasured += static_cast<double>(now - m_lastPageReport) / 1000.0;
        m_pageWorkSeconds += added * pageSeconds;
    }
    m_lastPageReport = now;
    m_pagesDone = std::max(m_pagesDone, pagesDone);
}

double UpdateProgress::pageSecondsLeft() const {
    double left = (m_plan[m_current].pages - m_pagesDone) * m_plan[m_current].pageSeconds;
    for (std::size_t i = m_current + 1; i < m_plan.size(); ++i)
        left += m_plan[i].pages * m_plan[i].pageSeconds;
    return std::max(0.0, left);
}

// The flag phase's pauses and write: they take their time whatever the device's speed.
double UpdateProgress::fixedSecondsLeft(int64_t now) const {
    const std::size_t flag = phaseIndex(Phase::StoringFlag);
    if (m_current != flag)
        return m_current < flag ? flagPhaseSeconds() : 0.0;
    const double inStage = static_cast<double>(now - m_flagStageStart) / 1000.0;
    switch (m_flagStage) {
    case FlagStage::PauseBeforeFlag:
        return std::max(0.0, m_flagPauseSeconds - inStage) + FLAG_WRITE_SECONDS +
               m_flagPauseSeconds;
    case FlagStage::WritingFlag:
        return std::max(0.0, FLAG_WRITE_SECONDS + m_flagPauseSeconds - inStage);
    case FlagStage::PauseBeforeConfirmation:
        return std::max(0.0, m_flagPauseSeconds - inStage);
    }
    return 0;
}

double UpdateProgress::doneShare(int64_t now) const {
    double total = flagPhaseSeconds();
    for (const PlannedPhase& phase : m_plan)
        total += phase.pages * phase.pageSeconds;
    const double left = pageSecondsLeft() + fixedSecondsLeft(now);
    return total > 0 ? std::clamp(1.0 - left / total, 0.0, 1.0) : 0.0;
}

double UpdateProgress::secondsLeftNow(int64_t now) const {
    const double speed = m_pageWorkSeconds > 0 ? m_pageWorkMeasured / m_pageWorkSeconds : 1.0;
    return speed * pageSecondsLeft() + fixedSecondsLeft(now);
}

void UpdateProgress::estimate(int64_t now) {
    const double predictedEnd = static_cast<double>(now) + secondsLeftNow(now) * 1000.0;
    if (m_endEstimate < 0) {
        m_endEstimate = predictedEnd;
    } else {
        // The flag phase's pauses are known exactly: nothing to smooth there.
        const bool exact = m_plan[m_current].phase == Phase::StoringFlag;
        const double weight =
            exact ? 1.0 : std::min(1.0, static_cast<double>(now - m_lastEstimate) / SMOOTHING_MS);
        m_endEstimate += weight * (predictedEnd - m_endEstimate);
    }
    m_lastEstimate = now;
    refresh();
}

void UpdateProgress::refresh() {
    if (m_outcome == Outcome::Running) {
        const int64_t now = m_clock();
        m_share = std::max(m_share, std::min(99, static_cast<int>(doneShare(now) * 100)));
        const bool inPauses = m_plan[m_current].phase == Phase::StoringFlag;
        const bool settled = m_firstReport >= 0 && now - m_firstReport >= SETTLING_MS &&
                             m_pageWorkSeconds >= SETTLING_WORK_SECONDS;
        m_secondsLeft = (settled || inPauses) && m_endEstimate >= 0
                            ? std::max(0.0, (m_endEstimate - static_cast<double>(now)) / 1000.0)
                            : -1;
    }
    const QString line = describe();
    if (line == m_line)
        return;
    m_line = line;
    Q_EMIT changed();
}

QString UpdateProgress::describe() const {
    if (m_outcome == Outcome::Idle || m_plan.empty())
        return {};
    const QString stepText = tr("Step %1 of %2").arg(step()).arg(stepCount());
    QString phaseName;
    switch (m_plan[m_current].phase) {
    case Phase::Erasing:
        phaseName = tr("Erasing");
        break;
    case Phase::ErasingAll:
        phaseName = tr("Erasing all memory");
        break;
    case Phase::Writing:
        phaseName = tr("Writing");
        break;
    case Phase::StoringFlag: {
        const bool pausing = m_outcome == Outcome::Running && m_flagPauseSeconds > 0;
        if (pausing && m_flagStage == FlagStage::PauseBeforeFlag)
            phaseName = tr("Storing the success flag (a fixed 2 s pause before it is written)");
        else if (pausing && m_flagStage == FlagStage::PauseBeforeConfirmation)
            phaseName = tr("Storing the success flag (a fixed 2 s pause before it is confirmed)");
        else
            phaseName = tr("Storing the success flag");
        break;
    }
    case Phase::ReadingBack:
        return readBackLine();
    }
    switch (m_outcome) {
    case Outcome::Succeeded:
        return tr("All %1 steps done").arg(stepCount());
    case Outcome::Failed:
        return tr("Stopped in step %1 of %2: %3").arg(step()).arg(stepCount()).arg(phaseName);
    default:
        return tr("%1: %2 \u00b7 %3% done \u00b7 %4")
            .arg(stepText, phaseName, QLocale().toString(m_share), timeLeftText());
    }
}

// After the steps: they are done, and what the device holds is being compared with the file.
QString UpdateProgress::readBackLine() const {
    switch (m_outcome) {
    case Outcome::Succeeded:
        return tr("All %1 steps done").arg(stepCount());
    case Outcome::Failed:
        return tr("All %1 steps done, but the device does not hold the file").arg(stepCount());
    default:
        return tr("All %1 steps done, checking: reading the firmware back \u00b7 %L2% done \u00b7 "
                  "%3")
            .arg(stepCount())
            .arg(m_share)
            .arg(timeLeftText());
    }
}

QString UpdateProgress::timeLeftText() const {
    if (m_secondsLeft < 0)
        return tr("estimating the time left");
    const int seconds = roundedSeconds(m_secondsLeft);
    if (seconds < 1)
        return tr("almost done");
    if (seconds <= 90)
        return tr("about %1 s left").arg(seconds);
    if (seconds <= 600)
        return tr("about %1 min %2 s left").arg(seconds / 60).arg(seconds % 60);
    return tr("about %1 min left").arg(seconds / 60);
}
