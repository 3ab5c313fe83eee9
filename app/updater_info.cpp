#include "app/updater_info.h"

#include <QFileInfo>
#include <QLocale>

UpdaterInfo::UpdaterInfo(QObject* parent) : QObject(parent) {}

QString UpdaterInfo::deviceHint() const {
    return m_deviceHint;
}

void UpdaterInfo::setDeviceHint(const QString& hint) {
    if (hint == m_deviceHint)
        return;
    m_deviceHint = hint;
    Q_EMIT deviceHintChanged();
}

bool UpdaterInfo::updateRunning() const {
    return m_updateRunning;
}

void UpdaterInfo::setUpdateRunning(bool running) {
    if (running == m_updateRunning)
        return;
    m_updateRunning = running;
    Q_EMIT updateRunningChanged();
}

QUrl UpdaterInfo::logFileUrl() const {
    return m_logFileUrl;
}

void UpdaterInfo::setLogFileUrl(const QUrl& url) {
    if (url == m_logFileUrl)
        return;
    m_logFileUrl = url;
    Q_EMIT logFileUrlChanged();
}

QString UpdaterInfo::describeFile(const QString& fileUrl) const {
    const QUrl url(fileUrl);
    const QFileInfo file(url.isLocalFile() ? url.toLocalFile() : fileUrl);
    if (!file.isFile())
        return tr("%1 (cannot be read)").arg(file.fileName());
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return tr("%1 (%2 bytes)").arg(file.fileName(), english.toString(file.size()));
}
