// SPDX-License-Identifier: MIT
#include "app/device_runs.h"

#include "app/progress_bridge.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>

// Runs one update per row on a thread of its own and shows the rows to the view as a list model.
// Rows are first set with setDevices, then startUnfinished starts a thread for each one that still
// needs an update. A thread touches only its shared outcome and posts progress events; end copies
// the outcome into the row on this object's thread. A row's thread pointer doubles as its running
// mark, and the last end announces that the whole run is over.
DeviceRuns::DeviceRuns(QObject* parent) : QAbstractListModel(parent) {}

// The threads hold raw pointers to the rows' progress objects, so they must stop before m_rows is
// destroyed. A pointer still set here means end has not run for that row, so the thread is deleted
// here.
DeviceRuns::~DeviceRuns() {
    for (Row& row : m_rows) {
        if (row.thread) {
            row.thread->wait();
            delete row.thread;
        }
    }
}

int DeviceRuns::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QHash<int, QByteArray> DeviceRuns::roleNames() const {
    return {{LabelRole, "label"},   {ShareRole, "share"},           {StepRole, "step"},
            {ResultRole, "result"}, {ResultTextRole, "resultText"}, {DetailsRole, "details"}};
}

QVariant DeviceRuns::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case LabelRole:
        return row.label;
    case ShareRole:
        return row.progress->share();
    case StepRole:
        return row.progress->line();
    case ResultRole:
        return resultOf(row);
    case ResultTextRole:
        return row.ended ? describeResult(row.outcome.result, row.outcome.cause) : QString();
    // Only a failed row has details; an unverified one explains itself through its result text.
    case DetailsRole:
        return row.ended && row.outcome.result == DeviceResult::failed ? row.outcome.engineError
                                                                       : QString();
    default:
        return {};
    }
}

void DeviceRuns::setDevices(const std::vector<listed_device>& devices, const QStringList& labels) {
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        Row row;
        row.device = devices[i];
        row.label = labels.value(static_cast<int>(i));
        row.progress = std::make_unique<UpdateProgress>();
        // Capturing the index is enough, because rows change only through a whole reset, which
        // also destroys the old progress objects and their connections.
        connect(row.progress.get(), &UpdateProgress::changed, this, [this, i] { changed(i); });
        m_rows.push_back(std::move(row));
    }
    endResetModel();
    Q_EMIT countChanged();
}

// Does nothing during a run: dropping the rows would destroy progress objects that the threads
// still report to.
void DeviceRuns::clear() {
    if (running())
        return;
    setDevices({}, {});
}

void DeviceRuns::startUnfinished(const QString& localPath, bool eraseAll) {
    const qint64 imageBytes = QFileInfo(localPath).size();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        // A row that was never started has not ended, so it passes this test just as a failed one
        // does.
        if (row.ended && row.outcome.result != DeviceResult::failed)
            continue;
        row.ended = false;
        // Clears the earlier failure, so that a retried row shows no old error while it runs.
        row.outcome = {};
        row.progress->begin(imageBytes, eraseAll, true, false);
        start(i, localPath, eraseAll);
        changed(i);
    }
    Q_EMIT runningChanged();
}

void DeviceRuns::start(std::size_t index, const QString& localPath, bool eraseAll) {
    Row& row = m_rows[index];
    EngineSinks sinks;
    // The progress line of this row only; several calls' texts would interleave on a terminal.
    sinks.events = postProgressEvent;
    // Stays valid when the Row itself moves, because the progress object is held by a unique_ptr.
    sinks.eventData = row.progress.get();
    sinks.toStreams = false;
    const QStringList options = deviceOptionsFor(row.device);
    // Shared by the thread's function, which fills it, and the finished handler, which reads it,
    // so it lives until both are done.
    auto outcome = std::make_shared<DeviceUpdateOutcome>();
    row.thread = QThread::create([outcome, localPath, options, eraseAll, sinks] {
        *outcome = updateDevice(localPath, options, eraseAll, sinks);
    });
    // With this as the context object, end runs through the event loop of the model's thread, not
    // on the worker, so the rows need no lock.
    connect(row.thread, &QThread::finished, this, [this, index, outcome] { end(index, *outcome); });
    row.thread->start();
}

void DeviceRuns::end(std::size_t index, const DeviceUpdateOutcome& outcome) {
    Row& row = m_rows[index];
    // The finished signal comes shortly before the thread has fully stopped, so wait for it before
    // letting it go.
    row.thread->wait();
    row.thread->deleteLater();
    row.thread = nullptr;
    row.ended = true;
    row.outcome = outcome;
    // Its last progress events are still queued before this: the line ends after them.
    row.progress->finish(outcome.result != DeviceResult::failed);
    changed(index);
    // This row's pointer is already null, so only other rows count: of three updates, the first
    // two to end return here and the third goes on to the signals.
    if (running())
        return;
    Q_EMIT runningChanged();
    Q_EMIT finished();
}

void DeviceRuns::changed(std::size_t row) {
    const QModelIndex at = index(static_cast<int>(row));
    Q_EMIT dataChanged(at, at);
}

// A thread that is done still counts as running until end has taken its outcome, so finished
// cannot come before every row has its result.
bool DeviceRuns::running() const {
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.thread; });
}

int DeviceRuns::failedCount() const {
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& row) {
        return row.ended && row.outcome.result == DeviceResult::failed;
    }));
}

int DeviceRuns::unverifiedCount() const {
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& row) {
        return row.ended && row.outcome.result == DeviceResult::unverified;
    }));
}

QString DeviceRuns::logText() const {
    QString text;
    for (const Row& row : m_rows)
        text +=
            QStringLiteral("== %1: %2\n%3\n").arg(row.label, resultOf(row), row.outcome.engineText);
    return text;
}

QString DeviceRuns::failureDetails() const {
    QStringList details;
    for (const Row& row : m_rows)
        if (row.ended && row.outcome.result == DeviceResult::failed)
            details << row.label + QLatin1Char('\n') + row.outcome.engineError;
    return details.join(QStringLiteral("\n\n"));
}

// Empty while the row's update runs or waits.
QString DeviceRuns::resultOf(const Row& row) {
    return row.ended ? resultName(row.outcome.result) : QString();
}
