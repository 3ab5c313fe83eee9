// SPDX-License-Identifier: MIT
#pragma once

#include "core/progress_event.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// One line for the whole update, beside the engine's per-report text: the step it is in, the share
// of the whole update done and the time left. The engine's reports restart for every phase and
// say nothing during its fixed pauses; this follows them through the phases and weighs each phase
// by what it costs on the device, scaled by the speed measured from the pages done so far.
class UpdateProgress : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(int stepCount READ stepCount NOTIFY changed)
    Q_PROPERTY(int share READ share NOTIFY changed)
    Q_PROPERTY(double secondsLeft READ secondsLeft NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)

  public:
    // The phases in the order an update goes through them; a plan lists those an update has. A
    // read-back after the flag is one more phase at the end of the plan, entered when the flag is
    // stored and counted by the upload's events. It checks the update's steps rather than
    // being one: the steps are numbered without it.
    enum class Phase { Erasing, ErasingAll, Writing, StoringFlag, ReadingBack };
    Q_ENUM(Phase)

    using Clock = std::function<int64_t()>; // milliseconds, monotonic

    explicit UpdateProgress(QObject* parent = nullptr);

    // Tests set the time; by default a monotonic clock.
    void setClock(Clock clock);

    // An update of `imageBytes` starts, with a mass erase or page by page, and with the image read
    // back after the flag where `readBack` says so. The engine pauses before the flag's reports
    // only for a call with a progress callback: `flagPauses` says whether this one has one.
    void begin(int64_t imageBytes, bool eraseAll, bool readBack = false, bool flagPauses = true);
    // One progress event of the update's engine call or of its read-back's.
    void report(const progress_event& event);
    void finish(bool succeeded);
    // Brings the time left and the pauses up to the clock; the window does it every moment while
    // an update runs, so that the time left counts down between reports and through the pauses.
    Q_INVOKABLE void refresh();

    QString line() const { return m_line; }
    // 1-based step of the running phase; 0 outside an update. The read-back counts as the last
    // step's end.
    int step() const;
    // The update's steps, without its read-back.
    int stepCount() const;
    int share() const { return m_share; }
    // The phase the update is in; Erasing before it begins.
    Phase phase() const { return m_plan.empty() ? Phase::Erasing : m_plan[m_current].phase; }
    // The estimate behind the line's rounded figure; -1 while it cannot be told yet.
    double secondsLeft() const { return m_secondsLeft; }
    bool running() const { return m_outcome == Outcome::Running; }

  Q_SIGNALS:
    void changed();

  private:
    // Where the flag phase stands: the engine pauses before writing the flag and before
    // confirming it.
    enum class FlagStage { PauseBeforeFlag, WritingFlag, PauseBeforeConfirmation };
    enum class Outcome { Running, Succeeded, Failed, Idle };

    struct PlannedPhase {
        Phase phase;
        double pageSeconds; // what one page costs on the device
        double pages;       // 0: a phase without page reports
    };

    std::size_t phaseIndex(Phase phase) const;
    bool readsBack() const;
    void enter(Phase phase, int64_t now);
    void enterFlagStage(FlagStage stage, int64_t now);
    void countPages(double pagesDone, int64_t now);
    double fixedSecondsLeft(int64_t now) const;
    double flagPhaseSeconds() const;
    double pageSecondsLeft() const;
    double doneShare(int64_t now) const;
    double secondsLeftNow(int64_t now) const;
    void estimate(int64_t now);
    QString describe() const;
    QString readBackLine() const;
    QString timeLeftText() const;

    Clock m_clock;
    QElapsedTimer m_monotonic;

    std::vector<PlannedPhase> m_plan;
    std::size_t m_current = 0;
    Outcome m_outcome = Outcome::Idle;
    double m_pages = 0;
    double m_pagesDone = 0;
    FlagStage m_flagStage = FlagStage::PauseBeforeFlag;
    double m_flagPauseSeconds = 0;
    int64_t m_flagStageStart = 0;

    // The measured speed: real time spent on pages against what they cost by the device's figures.
    double m_pageWorkSeconds = 0;
    double m_pageWorkMeasured = 0;
    int64_t m_lastPageReport = -1;
    int64_t m_firstReport = -1;
    // The time left as shown: the estimated end, followed smoothly.
    double m_endEstimate = -1;
    int64_t m_lastEstimate = 0;

    QString m_line;
    int m_share = 0;
    double m_secondsLeft = -1;
};
