#pragma once

#include "app/update_progress.h"

#include <QObject>
#include <QString>
#include <QUrl>

// What the window shows beyond the device's status line: a hint when the device is there but
// cannot be used, whether an update runs, how the last one ended and where its log is. Kept apart
// from DFUUpdater so that the controller's own interface stays as the window and the progress
// bridge know it.
class UpdaterInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceHint READ deviceHint NOTIFY deviceHintChanged)
    Q_PROPERTY(bool updateRunning READ updateRunning NOTIFY updateRunningChanged)
    Q_PROPERTY(QUrl logFileUrl READ logFileUrl NOTIFY logFileUrlChanged)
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

    // "name (size)" of a chosen file's URL, for the window to show before it is written.
    Q_INVOKABLE QString describeFile(const QString& fileUrl) const;

  Q_SIGNALS:
    void deviceHintChanged();
    void updateRunningChanged();
    void logFileUrlChanged();
    // After the completion of an update: the engine's result, the status text it set and the
    // engine's last error message of the run (empty when it wrote none).
    void updateFinished(int result, QString message, QString engineError);

  private:
    QString m_deviceHint;
    bool m_updateRunning = false;
    QUrl m_logFileUrl;
    UpdateProgress m_progress;
};
