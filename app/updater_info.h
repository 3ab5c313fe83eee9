// SPDX-License-Identifier: MIT
#pragma once

#include "app/device_choice.h"
#include "app/failure_words.h"
#include "app/update_progress.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

// What the window shows beyond the device's status line: a hint when the device is there but
// cannot be used, the devices to pick from, how the last update ended and where its log is. Kept
// apart from DFUUpdater, which holds the window's state and takes the person's actions.
class UpdaterInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceHint READ deviceHint NOTIFY deviceHintChanged)
    Q_PROPERTY(QUrl logFileUrl READ logFileUrl NOTIFY logFileUrlChanged)
    Q_PROPERTY(int deviceCount READ deviceCount NOTIFY devicesChanged)
    Q_PROPERTY(QStringList deviceLabels READ deviceLabels NOTIFY devicesChanged)
    Q_PROPERTY(int chosenDevice READ chosenDevice NOTIFY devicesChanged)
    Q_PROPERTY(bool allDevicesChosen READ allDevicesChosen NOTIFY devicesChanged)
    Q_PROPERTY(QString readBack READ readBack NOTIFY readBackChanged)
    Q_PROPERTY(QString readBackText READ readBackText NOTIFY readBackChanged)
    Q_PROPERTY(QString failureHeadline READ failureHeadline NOTIFY failureChanged)
    Q_PROPERTY(QString failureAdvice READ failureAdvice NOTIFY failureChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY failureChanged)
    Q_PROPERTY(QString failureDetails READ failureDetails NOTIFY failureChanged)
    Q_PROPERTY(UpdateProgress* progress READ progress CONSTANT)

  public:
    explicit UpdaterInfo(QObject* parent = nullptr);

    // What the user can do about the device's state, or empty.
    QString deviceHint() const;
    void setDeviceHint(const QString& hint);
    // The whole engine output of the latest update; empty before the first.
    QUrl logFileUrl() const;
    void setLogFileUrl(const QUrl& url);
    // The whole update's step, share done and time left.
    UpdateProgress* progress() { return &m_progress; }

    // The TolvekStations of the latest poll and the one picked for the next operation.
    int deviceCount() const;
    QStringList deviceLabels() const;
    int chosenDevice() const;
    Q_INVOKABLE void chooseDevice(int index);
    // Every TolvekStation connected, each updated on its own, where there are several; or the
    // picked one only.
    bool allDevicesChosen() const;
    Q_INVOKABLE void chooseAllDevices(bool all);
    const std::vector<listed_device>& devices() const { return m_devices.devices(); }
    void takeDevices(const std::vector<listed_device>& devices);
    // The engine options that name the picked device; empty unless there are several.
    QStringList deviceOptions() const;

    // The verdict of the read-back after an update: "" (none yet), "verified", "mismatch" or
    // "unverified", and what the window says about it.
    QString readBack() const;
    QString readBackText() const;
    void setReadBack(const QString& state, const QString& text);

    // The failed update the window shows: in words for people, the controller's failure text and
    // the engine's messages about it (empty when it wrote none). Set before the window enters its
    // failed state, cleared as it leaves it.
    QString failureHeadline() const;
    QString failureAdvice() const;
    QString failureMessage() const;
    QString failureDetails() const;
    void setFailure(const FailureWords& words, const QString& message, const QString& details);
    void clearFailure();

  Q_SIGNALS:
    void deviceHintChanged();
    void logFileUrlChanged();
    void devicesChanged();
    void readBackChanged();
    void failureChanged();
    // After the completion of an update: the engine's result, the status text it set and the
    // engine's last error message of the run (empty when it wrote none).
    void updateFinished(int result, QString message, QString engineError);

  private:
    QString m_deviceHint;
    QUrl m_logFileUrl;
    DeviceChoice m_devices;
    QString m_readBack;
    QString m_readBackText;
    FailureWords m_failureWords;
    QString m_failureMessage;
    QString m_failureDetails;
    UpdateProgress m_progress;
};
