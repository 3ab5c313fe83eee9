// SPDX-License-Identifier: MIT
#include "app/progress_bridge.h"

#include "app/dfu_updater.h"

#include <QMetaObject>
#include <QString>

// Carries the engine's progress reports to objects on the GUI thread through queued calls, as text
// with a percentage or as whole events, so that the reporting thread does not wait for the window.
DFUUpdater* gDfuUpdaterInstance = nullptr;

namespace {

// The engine never reports a total of 0; a zero total still must not divide.
unsigned long long percentageOf(uint64_t current, uint64_t total) {
    return total == 0 ? 0 : current * 100 / total;
}

} // namespace

void dfu_progress_callback(const char* description, uint64_t current, uint64_t total) {
    const unsigned long long percentage = percentageOf(current, total);
    // Copied now, because the queued call runs later, when the engine's text may be gone.
    const QString text = QString::fromUtf8(description);
    if (gDfuUpdaterInstance == nullptr)
        return;
    QMetaObject::invokeMethod(gDfuUpdaterInstance, "progressUpdated", Qt::QueuedConnection,
                              Q_ARG(QString, text), Q_ARG(unsigned long long, percentage),
                              Q_ARG(unsigned long long, current));
}

void postProgressEvent(const progress_event& event, void* progress) {
    auto* line = static_cast<UpdateProgress*>(progress);
    // `line` is also the context object: Qt drops the queued call if it is destroyed first. The
    // lambda holds its own copy of the event.
    QMetaObject::invokeMethod(
        line, [line, event] { line->report(event); }, Qt::QueuedConnection);
}
