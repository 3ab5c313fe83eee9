// SPDX-License-Identifier: MIT
#include "app/dfu_worker.h"

#include <QDebug>

// Makes one blocking engine call from the stored path, arguments and sinks, then emits only the
// outcome's result; the call's returned number is not passed on.
DFUWorker::DFUWorker(const QString& filePath, const QStringList& arguments,
                     const EngineSinks& sinks, QObject* parent)
    : QObject(parent), m_filePath(filePath), m_arguments(arguments), m_sinks(sinks) {}

DFUWorker::~DFUWorker() = default;

void DFUWorker::run() {
    qDebug() << "Running the update's engine call in a separate thread...";
    Q_EMIT firmwareUpdateCompleted(callEngine(m_arguments, m_filePath, m_sinks).outcome.result);
}
