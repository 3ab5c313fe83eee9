// SPDX-License-Identifier: MIT
#pragma once

#include "app/device_choice.h"
#include "app/failure_words.h"
#include "app/update_progress.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <vector>

// What the window shows beyond the device's status line: a hint when the device is there but
// cannot be used, whether an update runs, how the last one ended and where its log is. Kept apart
// from DFUUpdater so that the controller's own interface stays as the window and the progress
// bridge know it.
class UpdaterInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceHint READ deviceHint NOTIFY deviceHintChanged)
    Q_PROPERTY(bool updateRunning READ updateRunning NOTIFY updateRunningChanged)
    Q_PROPERTY(QUrl logFileUrl READ logFileUrl NOTIFY logFileUrlChanged)
    Q_PROPERTY(int deviceCount READ deviceCount NOTIFY devicesChanged)
    Q_PROPERTY(QStringList deviceLabels READ deviceLabels NOTIFY devicesChanged)
    Q_PROPERTY(int chosenDevice READ chosenDevice NOTIFY devicesChanged)
    Q_PROPERTY(QString readBack READ readBack NOTIFY readBackChanged)
    Q_PROPERTY(QString readBackText READ readBackText NOTIFY readBackChanged)
    Q_PROPERTY(QString failureHeadline READ failureHeadline NOTIFY failureWordsChanged)
    Q_PROPERTY(QString failureAdvice READ failureAdvice NOTIFY failureWordsChanged)
    Q_PROPERTY(UpdateProgress* progress READ progress CONSTANT)

  public:
    explicit UpdaterInfo(QObject* parent = nullptr);

    // What the user can do about the device's state, or empty.
    QString deviceHint() const;
    void setDeviceHint(const QString& hint);
    bool updateRunning() const;
    void setUpdateRunning(bool running);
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
    void takeDevices(const std::vector<listed_device>& devices);
    // The engine options that name the picked device; empty unless there are several.
    QStringList deviceOptions() const;

    // The read-back after an update: "" (none yet), "reading", "verified", "mismatch" or
    // "unverified", and what the window says about it.
    QString readBack() const;
    QString readBackText() const;
    void setReadBack(const QString& state, const QString& text);

    // The latest failure in words for people; set before updateFinished reports it.
    QString failureHeadline() const;
    QString failureAdvice() const;
    void setFailureWords(const FailureWords& words);

    // "name (size)" of a chosen file's URL, for the window to show before it is written.
    Q_INVOKABLE QString describeFile(const QString& fileUrl) const;
    // What can be told about the file before it is written: "verdict" ("writable", "doubtful" or
    // "refused") and "text", the reasons in plain words.
    Q_INVOKABLE QVariantMap checkFile(const QString& fileUrl) const;

  Q_SIGNALS:
    void deviceHintChanged();
    void updateRunningChanged();
    void logFileUrlChanged();
    void devicesChanged();
    void readBackChanged();
    void failureWordsChanged();
    // After the completion of an update: the engine's result, the status text it set and the
    // engine's last error message of the run (empty when it wrote none).
    void updateFinished(int result, QString message, QString engineError);

  private:
    QString m_deviceHint;
    bool m_updateRunning = false;
    QUrl m_logFileUrl;
    DeviceChoice m_devices;
    QString m_readBack;
    QString m_readBackText;
    FailureWords m_failureWords;
    UpdateProgress m_progress;
};
