// SPDX-License-Identifier: MIT
#pragma once

#include "app/engine_call.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Runs one update's engine call on the thread it lives on and reports the engine's result.
class DFUWorker : public QObject {
    Q_OBJECT

  public:
    DFUWorker(const QString& filePath, const QStringList& arguments, const EngineSinks& sinks,
              QObject* parent = nullptr);
    ~DFUWorker() override;

  Q_SIGNALS:
    void firmwareUpdateCompleted(const engine_result& result);

  public Q_SLOTS:
    void run();

  private:
    QString m_filePath;
    QStringList m_arguments;
    EngineSinks m_sinks;
};
