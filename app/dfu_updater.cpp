// SPDX-License-Identifier: MIT
#include "app/dfu_updater.h"

#include "app/device_update.h"
#include "app/dfu_worker.h"
#include "app/engine_call.h"
#include "app/failure_words.h"
#include "app/firmware_check.h"
#include "app/progress_bridge.h"
#include "app/udev_rule_hint.h"
#include "core/status.h"

#include <libusb.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <array>
#include <cstddef>
#include <memory>

namespace {

// Once a second while no device is there: off unless asked for, as with
// QT_LOGGING_RULES="tolvek.poll.debug=true", so that a desktop's journal is not filled with it.
Q_LOGGING_CATEGORY(lcPoll, "tolvek.poll", QtInfoMsg)

constexpr int POLL_INTERVAL_MS = 1000;

using Vector = const char* const;
Vector POLL_ABSENT[] = {"zimflash", "-d", "0483:df11", "-l"};
Vector POLL_PRESENT[] = {"zimflash", "-d", "0483:df11", "-l", "-q"};
Vector RESTART[] = {"zimflash", "-a", "0", "--dfuse-address", "0x08000000", "-L"};
// "force": the engine refuses a mass erase without it.
Vector ERASE[] = {
    "zimflash", "-a", "0", "-d", "0483:df11", "--dfuse-address", "0x08000000:mass-erase:force"};

// One of the fixed vectors, naming the picked device after argument 0 where there are several.
template <std::size_t count>
EngineCallResult callVector(Vector (&vector)[count], const QStringList& deviceOptions,
                            EngineOutput& output) {
    QStringList arguments = QStringList{QString::fromLatin1(vector[0])} + deviceOptions;
    for (std::size_t i = 1; i < count; ++i)
        arguments << QString::fromLatin1(vector[i]);
    EngineSinks sinks;
    sinks.output = &output;
    return callEngine(arguments, QString(), sinks);
}

QString localPathOf(const QString& filePath) {
    if (!filePath.startsWith(QLatin1String("file:///")))
        return filePath;
    return QUrl(filePath, QUrl::TolerantMode).toLocalFile();
}

QString unopenedDeviceHint(int32_t openError) {
    if (openError == LIBUSB_ERROR_ACCESS)
        return noPermissionHint(udevRuleDirectories(), existingUdevRule(udevRuleCopies()));
    return QObject::tr("Opening it failed (%1). Unplug the device and plug it in again.")
        .arg(QString::fromLatin1(libusb_error_name(openError)));
}

QString updateLogText(const QStringList& arguments, int result, const QString& output) {
    return QStringLiteral("TolvekStation PRO Firmware Updater v%1, %2\nCommand: %3\nResult: %4\n\n")
               .arg(QCoreApplication::applicationVersion(),
                    QDateTime::currentDateTime().toString(Qt::ISODate),
                    arguments.join(QLatin1Char(' ')), QString::number(result)) +
           output;
}

// The update's log, or an empty URL when it cannot be written: an older run's log must not pass
// for this one.
QUrl writeUpdateLog(const QStringList& arguments, int result, const QString& output) {
    const QString directory =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString path = directory + QStringLiteral("/last-update.log");
    QSaveFile log(path);
    const bool written =
        QDir().mkpath(directory) && log.open(QIODevice::WriteOnly | QIODevice::Text) &&
        log.write(updateLogText(arguments, result, output).toUtf8()) >= 0 && log.commit();
    if (written)
        return QUrl::fromLocalFile(path);
    qWarning() << "Cannot write the update log" << path << log.errorString();
    return {};
}

} // namespace

DFUUpdater::DFUUpdater(QObject* parent)
    : QObject(parent), m_deviceStatus(tr("DFU Device: Not Detected")),
      m_pollTimer(new QTimer(this)) {
    connect(m_pollTimer, &QTimer::timeout, this, &DFUUpdater::checkForDevice);
    connect(&m_runs, &DeviceRuns::finished, this, &DFUUpdater::finishAllDevices);
    m_pollTimer->start(POLL_INTERVAL_MS);
    qRegisterMetaType<engine_result>();
}

DFUUpdater::~DFUUpdater() {
    if (m_updateThread) {
        // No event loop runs any more: the worker goes with its thread's end, the thread here.
        m_updateThread->quit();
        m_updateThread->wait();
        delete m_updateThread;
    }
    if (gDfuUpdaterInstance == this)
        gDfuUpdaterInstance = nullptr;
}

QString DFUUpdater::deviceStatus() const {
    return m_deviceStatus;
}

void DFUUpdater::setDeviceStatus(const QString& status) {
    if (status == m_deviceStatus)
        return;
    m_deviceStatus = status;
    Q_EMIT deviceStatusChanged();
}

UpdaterInfo* DFUUpdater::info() {
    return &m_info;
}

UpdateChoice* DFUUpdater::choice() {
    return &m_choice;
}

DeviceRuns* DFUUpdater::runs() {
    return &m_runs;
}

DFUUpdater::WindowState DFUUpdater::windowState() const {
    return m_windowState;
}

bool DFUUpdater::busy() const {
    return m_windowState == Updating || m_windowState == ReadingBack;
}

bool DFUUpdater::startAwaitsDevice() const {
    return m_startAwaitsDevice;
}

bool DFUUpdater::closeRefused() const {
    return m_closeRefused;
}

void DFUUpdater::setWindowState(WindowState state) {
    if (state == m_windowState)
        return;
    // The failure belongs to the failed state, and goes with it.
    if (m_windowState == Failed)
        m_info.clearFailure();
    m_windowState = state;
    // A held-back Start answers the state it was asked in; a refused close holds while the update
    // and its read-back run.
    setNotices(false, m_closeRefused && busy());
    Q_EMIT windowStateChanged();
}

void DFUUpdater::setNotices(bool startAwaitsDevice, bool closeRefused) {
    if (startAwaitsDevice == m_startAwaitsDevice && closeRefused == m_closeRefused)
        return;
    m_startAwaitsDevice = startAwaitsDevice;
    m_closeRefused = closeRefused;
    Q_EMIT noticesChanged();
}

void DFUUpdater::checkForDevice() {
    if (refuseDuringUpdate("checkForDevice"))
        return;
    m_engineOutput.begin();
    const EngineCallResult call = m_detected ? callVector(POLL_PRESENT, {}, m_engineOutput)
                                             : callVector(POLL_ABSENT, {}, m_engineOutput);
    reportPoll(call, m_engineOutput.take());
}

void DFUUpdater::reportPoll(const EngineCallResult& call, const EngineOutput::Capture& output) {
    const engine_call_outcome& outcome = call.outcome;
    if (!outcome.result_is_count) {
        // The result is a failure status, not a count: nothing is known about the device.
        m_detected = false;
        m_info.takeDevices({});
        setDeviceStatus(tr("DFU Device: Cannot reach USB devices"));
        m_info.setDeviceHint(output.lastError);
        return;
    }
    m_info.takeDevices(outcome.listed_devices);
    if (call.returned != 0) {
        const int devices = m_info.deviceCount();
        setDeviceStatus(devices > 1
                            ? tr("DFU Device: %n TolvekStation PRO devices detected", "", devices)
                            : tr("DFU Device: Detected"));
        m_info.setDeviceHint({});
        m_detected = true;
        return;
    }
    qCDebug(lcPoll) << "checkForDevice: Not Detected";
    m_detected = false;
    if (outcome.unopened_devices > 0) {
        setDeviceStatus(tr("DFU Device: Connected, but cannot be opened"));
        m_info.setDeviceHint(unopenedDeviceHint(outcome.last_open_error));
        return;
    }
    // The dots move to show that the search goes on; a screen reader is given the text without.
    setDeviceStatus(tr("DFU Device: Not Detected") +
                    (m_dotToggle ? QStringLiteral("..") : QStringLiteral("...")));
    m_info.setDeviceHint({});
    m_dotToggle = !m_dotToggle;
}

void DFUUpdater::chooseFile(const QString& fileUrl) {
    if (refuseDuringUpdate("chooseFile"))
        return;
    m_choice.takeFile(fileUrl);
    m_runs.clear();
    // A Start held back for the device was for the file chosen before.
    setNotices(false, m_closeRefused);
    setWindowState(m_choice.refused() ? NoFile : FileChosen);
}

void DFUUpdater::confirmFile(bool confirmed) {
    m_choice.setConfirmed(confirmed);
}

// Read only as an update starts: a change during one is for the next.
void DFUUpdater::chooseEraseAll(bool eraseAll) {
    m_choice.setEraseAll(eraseAll);
}

void DFUUpdater::start() {
    if (m_windowState != FileChosen && m_windowState != Failed) {
        qWarning() << "start refused in state" << m_windowState;
        return;
    }
    if (m_info.deviceCount() == 0) {
        setNotices(true, false);
        return;
    }
    // The file may have changed since it was chosen.
    m_choice.recheck();
    if (m_choice.refused()) {
        setWindowState(NoFile);
        return;
    }
    if (!m_choice.mayWrite())
        return;
    if (m_runs.rowCount() > 0 || m_info.allDevicesChosen())
        startAllDevices();
    else
        updateFirmware(m_choice.fileUrl(), m_choice.eraseAll());
}

// Every device of the latest poll, or on Try Again those that failed, each updated and read back
// on a thread of its own, polling paused as for one device: the run is about these devices only.
void DFUUpdater::startAllDevices() {
    if (refuseDuringUpdate("startAllDevices"))
        return;
    m_pollTimer->stop();
    if (m_runs.rowCount() == 0)
        m_runs.setDevices(m_info.devices(), m_info.deviceLabels());
    m_info.setReadBack({}, {});
    setWindowState(Updating);
    m_runs.startUnfinished(localPathOf(m_choice.fileUrl()), m_choice.eraseAll());
}

void DFUUpdater::finishAllDevices() {
    const int devices = m_runs.rowCount();
    m_info.setLogFileUrl(writeUpdateLog({QStringLiteral("%1 devices at once").arg(devices)},
                                        m_runs.failedCount(), m_runs.logText()));
    const int failed = m_runs.failedCount();
    if (failed > 0) {
        setDeviceStatus(
            tr("Firmware programming failed on %1 of %2 devices").arg(failed).arg(devices));
        // Each device's row has its own details.
        m_info.setFailure({tr("The others are verified."),
                           tr("Click Try Again to update the failed ones once more: those that "
                              "are verified are left as they are.")},
                          m_deviceStatus, {});
        endUpdate(Failed, STATUS_OK, m_runs.failureDetails());
        return;
    }
    const int unverified = m_runs.unverifiedCount();
    m_info.setReadBack(unverified > 0 ? QStringLiteral("unverified") : QStringLiteral("verified"),
                       unverified > 0
                           ? tr("%1 of %2 devices could not be verified: they did not let the "
                                "updater read their flash back.")
                                 .arg(unverified)
                                 .arg(devices)
                           : tr("Verified: every device holds the image and the success flag."));
    setDeviceStatus(tr("Update success! Please power cycle your device."));
    endUpdate(Complete, STATUS_OK, {});
}

void DFUUpdater::reset() {
    if (refuseDuringUpdate("reset"))
        return;
    m_choice.clear();
    m_runs.clear();
    setWindowState(NoFile);
    // The status line speaks of the device again at once, not of the update that was reset.
    checkForDevice();
}

bool DFUUpdater::allowClose() {
    if (!busy())
        return true;
    setNotices(m_startAwaitsDevice, true);
    return false;
}

void DFUUpdater::updateFirmware(QString filePath, bool eraseAllMemory) {
    if (refuseDuringUpdate("updateFirmware"))
        return;
    if (m_pollTimer->isActive())
        m_pollTimer->stop();
    const QString localFilePath = localPathOf(filePath);
    qDebug() << "Processed localFilePath:" << localFilePath;
    m_updatePath = localFilePath;
    m_updateDeviceOptions = m_info.deviceOptions();
    const QStringList arguments =
        updateArguments(localFilePath, m_updateDeviceOptions, eraseAllMemory);

    m_info.setReadBack({}, {});
    m_updateThread = new QThread;
    auto* worker = new DFUWorker(localFilePath, arguments, updateSinks());
    worker->moveToThread(m_updateThread);
    connect(m_updateThread, &QThread::started, worker, &DFUWorker::run);
    // Deleted as its thread ends, on that thread: a deferred delete posted after the end would
    // never run.
    connect(m_updateThread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &DFUWorker::firmwareUpdateCompleted, this,
            [this, arguments](const engine_result& result) { finishUpdate(arguments, result); });
    m_engineOutput.begin();
    m_info.progress()->begin(QFileInfo(localFilePath).size(), eraseAllMemory, true);
    setWindowState(Updating);
    m_updateThread->start();
}

// The update's engine call reports its text to the window's bar, its events to the whole update's
// progress line and its messages to the log.
EngineSinks DFUUpdater::updateSinks() {
    EngineSinks sinks;
    sinks.output = &m_engineOutput;
    sinks.progress = dfu_progress_callback;
    sinks.events = postProgressEvent;
    sinks.eventData = m_info.progress();
    return sinks;
}

void DFUUpdater::finishUpdate(const QStringList& arguments, const engine_result& result) {
    joinUpdateThread();
    const EngineOutput::Capture output = m_engineOutput.take();
    m_info.setLogFileUrl(writeUpdateLog(arguments, result.status, output.text));
    if (result.ok()) {
        startReadBack();
        return;
    }
    setDeviceStatus(tr("Firmware programming failed with error code: %1").arg(result.status));
    // The device may have gone with the failure: the next poll says whether it is there.
    m_info.takeDevices({});
    failUpdate(result.status, explainUpdateFailure(result), output.lastError);
}

// The engine's success says that every request was answered, not what the flash holds: read it
// back in a separate call, still with polling paused, before the update may count as a success.
void DFUUpdater::startReadBack() {
    auto outcome = std::make_shared<ReadBackResult>();
    const QString path = m_updatePath;
    const QStringList deviceOptions = m_updateDeviceOptions;
    // The uploads' events go to the progress line only: the window's bar and text stay with the
    // update's own last report.
    EngineSinks sinks;
    sinks.output = &m_engineOutput;
    sinks.events = postProgressEvent;
    sinks.eventData = m_info.progress();
    m_engineOutput.begin();
    m_updateThread = QThread::create(
        [outcome, path, deviceOptions, sinks] { *outcome = readBack(path, deviceOptions, sinks); });
    connect(m_updateThread, &QThread::finished, this,
            [this, outcome] { finishReadBack(*outcome); });
    setWindowState(ReadingBack);
    m_updateThread->start();
}

void DFUUpdater::finishReadBack(const ReadBackResult& outcome) {
    joinUpdateThread();
    const EngineOutput::Capture output = m_engineOutput.take();
    if (outcome.verdict == ReadBackVerdict::mismatch) {
        const QString address = hexAddress(outcome.firstDifference);
        setDeviceStatus(tr("Firmware verification failed at address %1").arg(address));
        m_info.setReadBack(QStringLiteral("mismatch"), {});
        failUpdate(STATUS_OK,
                   {tr("The firmware read back from the device differs from the file."),
                    tr("Do not power-cycle the device yet: it would start firmware that is not "
                       "the one you chose. Write the file once more.")},
                   {});
        return;
    }
    if (outcome.verdict == ReadBackVerdict::verified) {
        m_info.setReadBack(QStringLiteral("verified"),
                           tr("Verified: the device holds the image and the success flag."));
    } else {
        qWarning() << "The read-back failed:" << output.lastError;
        m_info.setReadBack(QStringLiteral("unverified"),
                           tr("The update could not be verified: the device did not let the "
                              "updater read its flash back. The update itself ended without an "
                              "error."));
    }
    setDeviceStatus(tr("Update success! Please power cycle your device."));
    endUpdate(Complete, STATUS_OK, {});
}

void DFUUpdater::failUpdate(int result, const FailureWords& words, const QString& engineError) {
    m_info.setFailure(words, m_deviceStatus, engineError);
    endUpdate(Failed, result, engineError);
}

void DFUUpdater::endUpdate(WindowState end, int result, const QString& engineError) {
    m_pollTimer->start(POLL_INTERVAL_MS);
    m_info.progress()->finish(end == Complete);
    setWindowState(end);
    Q_EMIT m_info.updateFinished(result, m_deviceStatus, engineError);
}

void DFUUpdater::joinUpdateThread() {
    m_updateThread->quit();
    m_updateThread->wait();
    m_updateThread->deleteLater();
    m_updateThread = nullptr;
}

void DFUUpdater::restartDevice() {
    if (refuseDuringUpdate("restartDevice"))
        return;
    const int32_t result = callVector(RESTART, m_info.deviceOptions(), m_engineOutput).returned;
    setDeviceStatus(result == STATUS_OK
                        ? tr("Device restart successful!")
                        : tr("Device restart failed with error code: %1").arg(result));
}

void DFUUpdater::eraseAllMemory() {
    if (refuseDuringUpdate("eraseAllMemory"))
        return;
    if (m_pollTimer->isActive())
        m_pollTimer->stop();
    setDeviceStatus(tr("Erasing all memory..."));
    const int32_t result = callVector(ERASE, m_info.deviceOptions(), m_engineOutput).returned;
    setDeviceStatus(result == STATUS_OK
                        ? tr("Memory erase successful! You can now program the device.")
                        : tr("Memory erase failed with error code: %1").arg(result));
    m_pollTimer->start(POLL_INTERVAL_MS);
}

// One operation on the device at a time: a second call would talk to it in the middle of an
// update.
bool DFUUpdater::refuseDuringUpdate(const char* operation) const {
    if (!m_updateThread && !m_runs.running())
        return false;
    qWarning() << operation << "refused: an update is running";
    return true;
}
