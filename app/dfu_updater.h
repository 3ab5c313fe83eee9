// SPDX-License-Identifier: MIT
#pragma once

#include "app/device_runs.h"
#include "app/engine_call.h"
#include "app/engine_output.h"
#include "app/read_back.h"
#include "app/update_choice.h"
#include "app/updater_info.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class QThread;
class QTimer;

// The one object the window talks to: it holds the window's state, takes the person's actions,
// publishes the device's state, polls for the device once a second and runs every device
// operation as one engine call with a fixed argument vector. An update runs on a worker thread of
// its own; everything else here runs on the GUI thread.
class DFUUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceStatus READ deviceStatus NOTIFY deviceStatusChanged)
    Q_PROPERTY(UpdaterInfo* info READ info CONSTANT)
    Q_PROPERTY(UpdateChoice* choice READ choice CONSTANT)
    Q_PROPERTY(DeviceRuns* runs READ runs CONSTANT)
    Q_PROPERTY(WindowState windowState READ windowState NOTIFY windowStateChanged)
    Q_PROPERTY(bool startAwaitsDevice READ startAwaitsDevice NOTIFY noticesChanged)
    Q_PROPERTY(bool closeRefused READ closeRefused NOTIFY noticesChanged)

  public:
    // Where the window stands; everything it shows derives from this. An update is Updating while
    // the engine writes and ReadingBack while the flash is compared with the file: it is Complete
    // only once the read-back matched, or could not be made at all, and Failed as soon as the
    // engine or the comparison failed.
    enum WindowState { NoFile, FileChosen, Updating, ReadingBack, Complete, Failed };
    Q_ENUM(WindowState)

    explicit DFUUpdater(QObject* parent = nullptr);
    // Waits for a running update: its worker must not outlive the controller it reports to.
    ~DFUUpdater() override;

    QString deviceStatus() const;
    void setDeviceStatus(const QString& status);
    UpdaterInfo* info();
    UpdateChoice* choice();
    // The rows of an update of all the devices at once; none while one device is updated.
    DeviceRuns* runs();
    WindowState windowState() const;
    // An update or its read-back runs: nothing else may start, and the window stays open.
    bool busy() const;
    // The last Start in this state found no device: the window asks for one.
    bool startAwaitsDevice() const;
    // A close was refused during the running update: the window says why.
    bool closeRefused() const;

  Q_SIGNALS:
    void deviceStatusChanged();
    void progressUpdated(QString desc, unsigned long long progress, unsigned long long bytes);
    void windowStateChanged();
    void noticesChanged();

  public:
    // The person's actions in the window.

    // A file from the dialog, a drop or the command line: checked, and offered for Start unless
    // it can never be written.
    Q_INVOKABLE void chooseFile(const QString& fileUrl);
    // "Write it anyway" on a doubtful file.
    Q_INVOKABLE void confirmFile(bool confirmed);
    Q_INVOKABLE void chooseEraseAll(bool eraseAll);
    // Start, and Try Again after a failure: the chosen file with the erase choice, once a device
    // is detected and the file may still be written. With all devices chosen, each of them is
    // updated at once; Try Again then updates the failed ones only.
    Q_INVOKABLE void start();
    // Back to the start, once an update has ended.
    Q_INVOKABLE void reset();
    // Whether the window may close now; a refusal is remembered for the window to explain.
    Q_INVOKABLE bool allowClose();

    Q_INVOKABLE void updateFirmware(QString filePath, bool eraseAllMemory);
    Q_INVOKABLE void restartDevice();
    Q_INVOKABLE void checkForDevice();
    Q_INVOKABLE void eraseAllMemory();

  private:
    void setWindowState(WindowState state);
    void setNotices(bool startAwaitsDevice, bool closeRefused);
    void reportPoll(const EngineCallResult& call, const EngineOutput::Capture& output);
    bool refuseDuringUpdate(const char* operation) const;
    EngineSinks updateSinks();
    void finishUpdate(const QStringList& arguments, const engine_result& result);
    void startReadBack();
    void finishReadBack(const ReadBackResult& outcome);
    void failUpdate(int result, const FailureWords& words, const QString& engineError);
    void endUpdate(WindowState end, int result, const QString& engineError);
    void joinUpdateThread();
    void startAllDevices();
    void finishAllDevices();

    QString m_deviceStatus;
    // The previous poll found the device; read and written by the poll only.
    bool m_detected = false;
    // Picks two or three dots on every poll that finds nothing, so the user sees the search go on.
    bool m_dotToggle = false;
    QTimer* m_pollTimer;
    UpdaterInfo m_info;
    UpdateChoice m_choice;
    DeviceRuns m_runs;
    WindowState m_windowState = NoFile;
    bool m_startAwaitsDevice = false;
    bool m_closeRefused = false;
    EngineOutput m_engineOutput;
    QThread* m_updateThread = nullptr;
    // The running update's file and the options that name its device, for its read-back.
    QString m_updatePath;
    QStringList m_updateDeviceOptions;
};
