// SPDX-License-Identifier: MIT
#include "app/updater_info.h"

// Holds the values the window binds to and tells QML when they change. Each setter stores first
// and emits its notify signal last, so a handler that reads back through the getters finds the new
// values. Device calls pass through to m_devices, whose bool result decides whether devicesChanged
// goes out; that one signal covers the count, the labels, the pick and the all-devices flag
// together.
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

QUrl UpdaterInfo::logFileUrl() const {
    return m_logFileUrl;
}

void UpdaterInfo::setLogFileUrl(const QUrl& url) {
    if (url == m_logFileUrl)
        return;
    m_logFileUrl = url;
    Q_EMIT logFileUrlChanged();
}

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

bool UpdaterInfo::allDevicesChosen() const {
    return m_devices.allChosen();
}

void UpdaterInfo::chooseAllDevices(bool all) {
    if (m_devices.chooseAll(all))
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

// Both parts are compared, so the same state with a new text still notifies. One signal follows
// both assignments, so no handler sees a new state beside the old text.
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

QString UpdaterInfo::failureMessage() const {
    return m_failureMessage;
}

QString UpdaterInfo::failureDetails() const {
    return m_failureDetails;
}

// Unlike the other setters this one doesn't compare: failureChanged goes out on each call, even
// for a failure equal to the last.
void UpdaterInfo::setFailure(const FailureWords& words, const QString& message,
                             const QString& details) {
    m_failureWords = words;
    m_failureMessage = message;
    m_failureDetails = details;
    Q_EMIT failureChanged();
}

// Goes through setFailure, so the bindings are told as well, also when nothing was set.
void UpdaterInfo::clearFailure() {
    setFailure({}, {}, {});
}
