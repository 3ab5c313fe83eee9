// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Runs one update's engine call on the thread it lives on and reports the engine's result.
class DFUWorker : public QObject {
    Q_OBJECT

  public:
    DFUWorker(const QString& filePath, const QStringList& arguments, QObject* parent = nullptr);
    ~DFUWorker() override;

  Q_SIGNALS:
    void firmwareUpdateCompleted(int result);

  public Q_SLOTS:
    void run();

  private:
    QString m_filePath;
    QStringList m_arguments;
};
