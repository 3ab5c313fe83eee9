// SPDX-License-Identifier: MIT
#include "app/dfu_worker.h"

#include "app/engine_vector.h"

#include <QDebug>

DFUWorker::DFUWorker(const QString& filePath, const QStringList& arguments, QObject* parent)
    : QObject(parent), m_filePath(filePath), m_arguments(arguments) {}

DFUWorker::~DFUWorker() = default;

void DFUWorker::run() {
    qDebug() << "Running dfumain_with_file in a separate thread...";
    const int result = callEngineWithFile(m_arguments, m_filePath);
    Q_EMIT firmwareUpdateCompleted(result);
}
