// SPDX-License-Identifier: MIT
#include "app/updater_info.h"

#include "app/firmware_check.h"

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

namespace {

QString localPathOfUrl(const QString& fileUrl) {
    const QUrl url(fileUrl);
    return url.isLocalFile() ? url.toLocalFile() : fileUrl;
}

const char* verdictName(FileVerdict verdict) {
    switch (verdict) {
    case FileVerdict::writable:
        return "writable";
    case FileVerdict::doubtful:
        return "doubtful";
    default:
        return "refused";
    }
}

} // namespace

int UpdaterInfo::deviceCount() const {
    return m_devices.count();
}

QStringList UpdaterInfo::deviceLabels() const {
    return m_devices.labels();
}

int UpdaterInfo::chosenDevice() const {
    return m_devices.chosen();
}

void UpdaterInfo::chooseDevice(int index) {
    if (m_devices.choose(index))
        Q_EMIT devicesChanged();
}

void UpdaterInfo::takeDevices(const std::vector<listed_device>& devices) {
    if (m_devices.takeDevices(devices))
        Q_EMIT devicesChanged();
}

QStringList UpdaterInfo::deviceOptions() const {
    return m_devices.engineOptions();
}

QString UpdaterInfo::readBack() const {
    return m_readBack;
}

QString UpdaterInfo::readBackText() const {
    return m_readBackText;
}

void UpdaterInfo::setReadBack(const QString& state, const QString& text) {
    if (state == m_readBack && text == m_readBackText)
        return;
    m_readBack = state;
    m_readBackText = text;
    Q_EMIT readBackChanged();
}

QString UpdaterInfo::failureHeadline() const {
    return m_failureWords.headline;
}

QString UpdaterInfo::failureAdvice() const {
    return m_failureWords.advice;
}

void UpdaterInfo::setFailureWords(const FailureWords& words) {
    m_failureWords = words;
    Q_EMIT failureWordsChanged();
}

QVariantMap UpdaterInfo::checkFile(const QString& fileUrl) const {
    const FirmwareCheck check = checkFirmwareFile(localPathOfUrl(fileUrl));
    return {{QStringLiteral("verdict"), QString::fromLatin1(verdictName(check.verdict))},
            {QStringLiteral("text"), check.text}};
}

QString UpdaterInfo::describeFile(const QString& fileUrl) const {
    const QFileInfo file(localPathOfUrl(fileUrl));
    if (!file.isFile())
        return tr("%1 (cannot be read)").arg(file.fileName());
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return tr("%1 (%2 bytes)").arg(file.fileName(), english.toString(file.size()));
}
