// SPDX-License-Identifier: MIT
#pragma once

#include "app/engine_output.h"
#include "app/read_back.h"
#include "app/updater_info.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class QThread;
class QTimer;

// The one object the window talks to: it publishes the device's state, polls for the device once
// a second and runs every device operation as one engine call with a fixed argument vector. An
// update runs on a worker thread of its own; everything else here runs on the GUI thread.
class DFUUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceStatus READ deviceStatus NOTIFY deviceStatusChanged)
    Q_PROPERTY(UpdaterInfo* info READ info CONSTANT)

  public:
    explicit DFUUpdater(QObject* parent = nullptr);
    // Waits for a running update: its worker must not outlive the controller it reports to.
    ~DFUUpdater() override;

    QString deviceStatus() const;
    void setDeviceStatus(const QString& status);
    UpdaterInfo* info();

  Q_SIGNALS:
    void deviceStatusChanged();
    void progressUpdated(QString desc, unsigned long long progress, unsigned long long bytes);

  public:
    Q_INVOKABLE void updateFirmware(QString filePath, bool eraseAllMemory);
    Q_INVOKABLE void restartDevice();
    Q_INVOKABLE void checkForDevice();
    Q_INVOKABLE void eraseAllMemory();

  private:
    void reportPoll(int32_t result, const EngineOutput::Capture& output);
    bool refuseDuringUpdate(const char* operation) const;
    void finishUpdate(const QStringList& arguments, int result);
    void startReadBack();
    void finishReadBack(const ReadBackResult& outcome);
    void endUpdate(int result, const QString& engineError);
    void joinUpdateThread();

    QString m_deviceStatus;
    // The previous poll found the device; read and written by the poll only.
    bool m_detected = false;
    // Picks two or three dots on every poll that finds nothing, so the user sees the search go on.
    bool m_dotToggle = false;
    QTimer* m_pollTimer;
    UpdaterInfo m_info;
    EngineOutput m_engineOutput;
    QThread* m_updateThread = nullptr;
    // The running update's file and the options that name its device, for its read-back.
    QString m_updatePath;
    QStringList m_updateDeviceOptions;
};
