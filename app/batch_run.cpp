// SPDX-License-Identifier: MIT
#include "app/batch_run.h"

#include "app/batch_report.h"
#include "app/device_update.h"
#include "app/firmware_check.h"
#include "app/update_progress.h"
#include "core/status.h"
#include "engine/entry.h"
#include "product/tolvekstation.h"

#include <QCollator>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// The pause between two looks at the bus, and so also about how long an interruption may go
// unnoticed while the run sleeps between them.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(500);
// A device just plugged in may not be open to this user until udev has set its node's mode.
constexpr auto SETTLING_TIME = std::chrono::seconds(5);

// Set by Ctrl-C; read by the run's loop, which may not block in the handler's place.
std::atomic<bool> interruptRequested{false};

// Only stores to an atomic: a signal may arrive while a thread holds the console's mutex, so
// printing from here could deadlock.
extern "C" void requestInterrupt(int) {
    interruptRequested = true;
}

// Ctrl-C and SIGTERM end the run gently while it runs; the previous handlers come back after it.
class InterruptHandlers {
  public:
    // The flag is cleared before the handlers are installed. That drops an interruption left from
    // an earlier run, while clearing it afterwards could lose a signal that had just arrived.
    InterruptHandlers() {
        interruptRequested = false;
        struct sigaction action = {};
        action.sa_handler = requestInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previousInt);
        sigaction(SIGTERM, &action, &m_previousTerm);
    }
    ~InterruptHandlers() {
        sigaction(SIGINT, &m_previousInt, nullptr);
        sigaction(SIGTERM, &m_previousTerm, nullptr);
    }
    // A copy would put the previous handlers back a second time, perhaps while the run still needs
    // its own.
    InterruptHandlers(const InterruptHandlers&) = delete;
    InterruptHandlers& operator=(const InterruptHandlers&) = delete;

  private:
    struct sigaction m_previousInt = {};
    struct sigaction m_previousTerm = {};
};

// A device's enumeration: a device plugged in again gets a new address.
using PlugKey = std::pair<uint16_t, uint16_t>;

// The bus number and address tell one plug-in from the next, which the port path cannot: a device
// put back into the same port has the same path.
PlugKey keyOf(const listed_device& device) {
    return {device.bus_number, device.devnum};
}

QString phaseName(UpdateProgress::Phase phase) {
    switch (phase) {
    case UpdateProgress::Phase::Erasing:
        return QStringLiteral("erasing");
    case UpdateProgress::Phase::ErasingAll:
        return QStringLiteral("erasing all memory");
    case UpdateProgress::Phase::Writing:
        return QStringLiteral("writing");
    case UpdateProgress::Phase::StoringFlag:
        return QStringLiteral("storing the success flag");
    case UpdateProgress::Phase::ReadingBack:
        return QStringLiteral("reading back");
    }
    return {};
}

// One decimal, so 12.34 gives "12.3 s".
QString secondsText(double seconds) {
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 1);
}

// The result, and the cause in the engine's own name where the update did not verify.
QString outcomeText(const BatchDeviceRecord& device) {
    const QString words = describeResult(device.result, device.cause);
    if (device.result == DeviceResult::verified)
        return QStringLiteral("verified");
    // All three texts go in with one arg() call, so a "%1" inside the description would not be
    // taken for a place to fill.
    return QStringLiteral("%1: %2 (%3)")
        .arg(resultName(device.result), words, causeName(device.cause.cause));
}

// In the order of the ports ("1-2" before "1-10"), whatever order the devices came in.
void sortByPort(std::vector<BatchDeviceRecord>& devices) {
    QCollator numeric;
    numeric.setNumericMode(true);
    // The sort is stable because a watching run may hold several records for one port; they stay
    // in the order in which they were added.
    std::stable_sort(devices.begin(), devices.end(),
                     [&](const BatchDeviceRecord& a, const BatchDeviceRecord& b) {
                         return numeric.compare(a.path, b.path) < 0;
                     });
}

// The run's text: whole lines only, from any thread.
class Console {
  public:
    // The stream is borrowed: it must outlive the console and is not closed here.
    explicit Console(std::FILE* out) : m_out(out) {}

    // The update threads and the run's own thread all print through here. The lock covers both the
    // write and the flush, so lines do not mix, and the flush lets a pipe or log see each line at
    // once.
    void say(const QString& text) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::fprintf(m_out, "%s\n", text.toLocal8Bit().constData());
        std::fflush(m_out);
    }

    // One device's line: the time, the device and what it is doing.
    void device(const BatchDeviceRecord& device, const QString& text) {
        // Negative widths pad on the right, so short serials and paths line up; longer ones are
        // not cut. The free text is filled in last, so a percent sign in it is not read as another
        // place marker.
        say(QStringLiteral("%1  %2 %3 %4")
                .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")))
                .arg(device.serial.isEmpty() ? QStringLiteral("-") : device.serial, -16)
                .arg(device.path, -8)
                .arg(text));
    }

  private:
    std::mutex m_mutex;
    std::FILE* m_out;
};

// One device's update on a thread of its own.
struct DeviceRun {
    // Filled in before the thread starts, then written by that thread alone. The run's thread
    // reads the results only after joining it, so no lock is needed.
    BatchDeviceRecord record;
    listed_device usb;
    // Stays empty for a device that is only recorded as unreachable, which is why it is tested
    // with joinable() before a join.
    std::thread thread;
};

// What the progress events of one device's calls reach, on its update's thread.
struct ProgressTarget {
    // These pointers refer to locals of update() and to its DeviceRun, so the target may be used
    // only while that update's call runs.
    UpdateProgress* progress;
    Console* console;
    const BatchDeviceRecord* record;
    // Empty at first, so the first call of showPhase() prints whatever the phase is.
    std::optional<UpdateProgress::Phase> shown;

    // Prints a line only when the phase differs from the last one shown. Events that merely move
    // the share within a phase print nothing, which keeps the output at one line per phase change.
    void showPhase() {
        const UpdateProgress::Phase phase = progress->phase();
        if (shown == phase)
            return;
        shown = phase;
        const QString step =
            phase == UpdateProgress::Phase::ReadingBack
                ? QStringLiteral("checking")
                : QStringLiteral("step %1/%2").arg(progress->step()).arg(progress->stepCount());
        console->device(*record, QStringLiteral("%1  %2 %3%")
                                     .arg(step, -8)
                                     .arg(phaseName(phase), -26)
                                     .arg(progress->share(), 3));
    }

    // A static function, since the engine's sink takes a plain function pointer; `self` is the
    // ProgressTarget that update() stored in eventData. The event is reported first because
    // showPhase() reads the phase from the progress it updates.
    static void receive(const progress_event& event, void* self) {
        auto* target = static_cast<ProgressTarget*>(self);
        target->progress->report(event);
        target->showPhase();
    }
};

// One batch run. The thread that calls run() looks for devices, starts one thread for each update,
// waits for them all, then prints the summary and writes the report. The update threads share with
// it only the console, the running count and values of the record and options that are set before
// the first of them starts.
class BatchRun {
  public:
    BatchRun(const BatchOptions& options, std::FILE* out)
        : m_options(options), m_console(out),
          m_localPath(QFileInfo(options.file).absoluteFilePath()) {}

    int run() {
        // The check comes before the handlers are installed, so Ctrl-C during it still does what
        // it did before the run.
        if (!fileMayBeWritten())
            return BATCH_FILE_REFUSED;
        const InterruptHandlers handlers;
        // The file's facts must be in the record before any update starts: update() reads the size
        // on its own thread without a lock.
        m_record.filePath = m_localPath;
        m_record.fileSize = QFileInfo(m_localPath).size();
        m_record.sha256 = fileSha256(m_localPath);
        m_record.eraseAll = m_options.eraseAll;
        m_record.start = QDateTime::currentDateTime();
        if (m_options.watch)
            watch();
        else
            updateOnce();
        // Nothing below may move up: the records are complete only after the threads have been
        // joined.
        waitForUpdates();
        m_record.end = QDateTime::currentDateTime();
        m_record.interrupted = interruptRequested;
        for (const DeviceRun& device : m_runs)
            m_record.devices.push_back(device.record);
        sortByPort(m_record.devices);
        printSummary();
        // The report is written whatever the devices' results were, since the argument is
        // evaluated before finalStatus() chooses a status.
        return finalStatus(writeReportIfAsked());
    }

  private:
    // A refused file, or a doubtful one without --force, ends the run before any USB request.
    bool fileMayBeWritten() {
        // Three outcomes: a writable file passes, a doubtful one passes only with --force and
        // prints its reasons, and anything else prints why and stops the run. --force has no
        // effect on a refused file.
        const FirmwareCheck check = checkFirmwareFile(m_localPath);
        if (check.verdict == FileVerdict::writable)
            return true;
        if (check.verdict == FileVerdict::doubtful && m_options.force) {
            m_console.say(
                QStringLiteral("Writing a doubtful file, as --force asks:\n%1").arg(check.text));
            return true;
        }
        m_console.say(check.verdict == FileVerdict::refused
                          ? QStringLiteral("The file is refused: %1").arg(check.text)
                          : QStringLiteral("The file is doubtful (--force writes it anyway):\n%1")
                                .arg(check.text));
        return false;
    }

    // Serials and paths add up instead of narrowing each other: with --serial A --path 1-2, both
    // the device with serial A and the one at 1-2 are wanted. Naming none wants them all.
    bool wanted(const listed_device& device) const {
        if (m_options.serials.isEmpty() && m_options.paths.isEmpty())
            return true;
        return m_options.serials.contains(QString::fromStdString(device.serial)) ||
               m_options.paths.contains(QString::fromStdString(device.path));
    }

    // The devices there now, found without opening any: those being updated are not disturbed.
    std::optional<std::vector<listed_device>> attached() {
        // No value means that the listing itself failed; an empty vector means that it worked and
        // found nothing. newDevices() depends on the difference.
        std::vector<listed_device> devices;
        if (!list_attached_devices(TOLVEK_DFU_VENDOR, TOLVEK_DFU_PRODUCT, devices))
            return std::nullopt;
        return devices;
    }

    // A new device's serial number, read by listing only its port; no result while it cannot be
    // listed, with the cause where it could not be opened.
    std::optional<listed_device> identify(const listed_device& device, engine_result& failure) {
        EngineSinks sinks;
        sinks.toStreams = false;
        const EngineCallResult call = callEngine({QStringLiteral("zimflash"), QStringLiteral("-d"),
                                                  QStringLiteral("0483:df11"), QStringLiteral("-p"),
                                                  QString::fromStdString(device.path),
                                                  QStringLiteral("-l"), QStringLiteral("-q")},
                                                 QString(), sinks);
        // Matched by plug-in and not by path: if the device was swapped on that port since the
        // look at the bus, the answer belongs to another plug-in and is not taken.
        for (const listed_device& listed : call.outcome.listed_devices)
            if (keyOf(listed) == keyOf(device))
                return listed;
        // Distinguishes a device that is there but could not be opened, perhaps because its
        // permissions are not set yet, from one that is gone. The caller uses this cause only if
        // it gives the device up.
        failure = call.outcome.unopened_devices > 0
                      ? engine_failure(STATUS_IO_ERROR, engine_cause::cannot_open)
                      : engine_failure(STATUS_IO_ERROR, engine_cause::no_device);
        return std::nullopt;
    }

    // Looks at the bus once: every device plugged in since the last look that can be listed is
    // returned once. One that cannot be listed is recorded as failed, after SETTLING_TIME where
    // `settle` allows for udev.
    std::vector<listed_device> newDevices(bool settle) {
        std::vector<listed_device> found;
        const std::optional<std::vector<listed_device>> devices = attached();
        // A failed listing must leave m_handled and m_pending alone. Treated as an empty bus, it
        // would forget the devices already handled, and the next look would update them again.
        if (!devices)
            return found;
        // Rebuilt at each look, so a pending device that has left drops out and its waiting time
        // starts afresh if it returns.
        std::map<PlugKey, Clock::time_point> stillPending;
        std::set<PlugKey> present;
        for (const listed_device& device : *devices) {
            const PlugKey key = keyOf(device);
            present.insert(key);
            if (m_handled.count(key))
                continue;
            const auto pending = m_pending.find(key);
            // The time of the first sight is carried from look to look. Taking the present time at
            // each look would restart the five seconds every time, and an unreachable device would
            // never be given up.
            const Clock::time_point firstSeen =
                pending == m_pending.end() ? Clock::now() : pending->second;
            engine_result failure;
            if (const std::optional<listed_device> listed = identify(device, failure)) {
                // Marked as handled even when it is not wanted, so that it is not listed again at
                // every look.
                m_handled.insert(key);
                if (wanted(*listed))
                    found.push_back(*listed);
            } else if (settle && Clock::now() - firstSeen < SETTLING_TIME) {
                // Without `settle` this branch is never taken: a device that cannot be listed
                // fails at the first look.
                stillPending[key] = firstSeen;
            } else {
                m_handled.insert(key);
                if (wanted(device))
                    recordUnreachable(device, failure);
            }
        }
        m_pending = std::move(stillPending);
        // A device that left may come back: its next enumeration is a new plug-in.
        for (auto it = m_handled.begin(); it != m_handled.end();)
            it = present.count(*it) ? std::next(it) : m_handled.erase(it);
        return found;
    }

    // Adds a device that gets no update thread. Its result is not set because a new record already
    // says failed, so it counts as a failure in the final status and appears in the summary with a
    // time of 0.
    void recordUnreachable(const listed_device& device, const engine_result& cause) {
        DeviceRun& run = m_runs.emplace_back();
        run.usb = device;
        run.record.serial = QString::fromStdString(device.serial);
        run.record.path = QString::fromStdString(device.path);
        run.record.cause = cause;
        m_console.device(run.record, outcomeText(run.record));
    }

    // Collects the devices first and starts them together, so a --wait-for that is not met sends
    // no update to any of them.
    void updateOnce() {
        const Clock::time_point deadline =
            Clock::now() + std::chrono::seconds(m_options.timeoutSeconds);
        std::vector<listed_device> devices;
        for (;;) {
            // newDevices() returns each plug-in once, so the list has to grow across the looks.
            // Time for settling is given only when the run waits anyway.
            for (const listed_device& device : newDevices(m_options.waitFor > 0))
                devices.push_back(device);
            // With waitFor at 0 this is true on the first pass, so the run takes what is there
            // without sleeping. With 3 it goes on looking while only 2 are found, until the
            // deadline or an interruption.
            const bool enough = static_cast<int>(devices.size()) >= m_options.waitFor;
            if (enough || interruptRequested || Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
        if (m_options.waitFor > 0 && static_cast<int>(devices.size()) < m_options.waitFor) {
            m_console.say(
                QStringLiteral("%1 of the %2 TolvekStations asked for were there %3")
                    .arg(devices.size())
                    .arg(m_options.waitFor)
                    .arg(interruptRequested
                             ? QStringLiteral("when interrupted")
                             : QStringLiteral("after %1 s").arg(m_options.timeoutSeconds)));
            m_noDevice = true;
            return;
        }
        // Must come before the test for an empty list. With --serial X and nothing connected, it
        // adds a failed record, so the run ends with status 4 and not with 3.
        recordMissingNamedDevices(devices);
        if (devices.empty() && m_runs.empty()) {
            m_console.say(QStringLiteral("No TolvekStation PRO in its boot loader is connected."));
            m_noDevice = true;
            return;
        }
        for (const listed_device& device : devices)
            start(device);
    }

    // A device named by --serial or --path that is not there is a device that was not updated.
    void recordMissingNamedDevices(const std::vector<listed_device>& devices) {
        // Takes a pointer to the member, so one test serves both the serial and the path.
        const auto has = [&](auto field, const QString& value) {
            return std::any_of(devices.begin(), devices.end(), [&](const listed_device& device) {
                return QString::fromStdString(device.*field) == value;
            });
        };
        for (const QString& serial : m_options.serials)
            if (!has(&listed_device::serial, serial))
                recordUnreachable({0, 0, serial.toStdString(), {}},
                                  engine_failure(STATUS_IO_ERROR, engine_cause::no_device));
        for (const QString& path : m_options.paths)
            if (!has(&listed_device::path, path))
                recordUnreachable({0, 0, {}, path.toStdString()},
                                  engine_failure(STATUS_IO_ERROR, engine_cause::no_device));
    }

    // start() returns at once, so looking goes on while updates run and a device plugged in later
    // does not wait for the earlier ones.
    void watch() {
        m_console.say(QStringLiteral("Watching for TolvekStations; each one plugged in is updated "
                                     "once. Ctrl-C ends."));
        while (!interruptRequested) {
            for (const listed_device& device : newDevices(true))
                start(device);
            std::this_thread::sleep_for(POLL_INTERVAL);
        }
        // True only if no device was updated or recorded as unreachable, which gives the status
        // for no device.
        if (m_runs.empty())
            m_noDevice = true;
    }

    // Called only on the run's thread. The record gets its serial and path before the thread
    // exists, since that thread reads them for its first line.
    void start(const listed_device& device) {
        DeviceRun& run = m_runs.emplace_back();
        run.usb = device;
        run.record.serial = QString::fromStdString(device.serial);
        run.record.path = QString::fromStdString(device.path);
        run.thread = std::thread([this, &run] { update(run); });
        // A very quick update may lower the count before this raises it, leaving it briefly at -1.
        // That does no harm: waitForUpdates() runs on this same thread, after every start has been
        // counted.
        ++m_running;
    }

    // On the device's own thread.
    void update(DeviceRun& run) {
        UpdateProgress progress;
        progress.begin(m_record.fileSize, m_options.eraseAll, true, false);
        ProgressTarget target{&progress, &m_console, &run.record, std::nullopt};
        // Shows the opening phase before the engine has sent any event.
        target.showPhase();
        EngineSinks sinks;
        sinks.toStreams = false;
        sinks.events = &ProgressTarget::receive;
        sinks.eventData = &target;
        const DeviceUpdateOutcome outcome =
            updateDevice(m_localPath, deviceOptionsFor(run.usb), m_options.eraseAll, sinks);
        progress.finish(outcome.result != DeviceResult::failed);
        run.record.result = outcome.result;
        run.record.cause = outcome.cause;
        run.record.seconds = outcome.seconds;
        m_console.device(run.record, outcomeText(run.record));
        // Comes last, after the results are stored and the device's line is printed, so a count of
        // 0 means that every update has said its last word.
        --m_running;
    }

    // Until every update has ended; an interruption meanwhile only says why the run goes on.
    void waitForUpdates() {
        // Polls the count instead of joining straight away, because a blocked join could not tell
        // the user that the interruption was noticed. `told` keeps that message to one.
        bool told = false;
        while (m_running > 0) {
            if (interruptRequested && !told) {
                m_console.say(QStringLiteral("Interrupted: waiting for the %1 running updates to "
                                             "end; stopping one now would leave its device "
                                             "half-written.")
                                  .arg(m_running.load()));
                told = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Each started thread must be joined before its entry is destroyed, as destroying a
        // joinable std::thread terminates the program. The join also makes the thread's results
        // visible here.
        for (DeviceRun& run : m_runs)
            if (run.thread.joinable())
                run.thread.join();
    }

    void printSummary() {
        if (m_record.devices.empty())
            return;
        m_console.say(QString());
        // The widths of the heading must match those of the rows below: 16, 8 and 11 padded on the
        // right, then 8 padded on the left for the time.
        m_console.say(QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(QStringLiteral("Device"), -16)
                          .arg(QStringLiteral("Port"), -8)
                          .arg(QStringLiteral("Result"), -11)
                          .arg(QStringLiteral("Time"), 8)
                          .arg(QStringLiteral("Verified")));
        for (const BatchDeviceRecord& device : m_record.devices)
            m_console.say(
                QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(device.serial.isEmpty() ? QStringLiteral("-") : device.serial, -16)
                    .arg(device.path.isEmpty() ? QStringLiteral("-") : device.path, -8)
                    .arg(resultName(device.result), -11)
                    .arg(secondsText(device.seconds), 8)
                    .arg(device.result == DeviceResult::verified ? QStringLiteral("yes")
                                                                 : QStringLiteral("no")));
    }

    // True also when no report was asked for, so finalStatus() reads false only as a report that
    // failed.
    bool writeReportIfAsked() {
        if (m_options.report.isEmpty())
            return true;
        QString error;
        if (writeReport(m_options.report, m_record, error))
            return true;
        m_console.say(
            QStringLiteral("The report %1 could not be written: %2").arg(m_options.report, error));
        return false;
    }

    // Tests from the most to the least severe, so the first match wins: with one device failed,
    // another unverified and the report not written, the status is 4. A report failure shows only
    // when no device failed or stayed unverified.
    int finalStatus(bool reportWritten) const {
        const auto any = [&](DeviceResult result) {
            return std::any_of(
                m_record.devices.begin(), m_record.devices.end(),
                [result](const BatchDeviceRecord& device) { return device.result == result; });
        };
        // Both conditions count: a --wait-for that ran out while one device was recorded as
        // unreachable has a record, and so ends as a failure.
        if (m_noDevice && m_record.devices.empty())
            return BATCH_NO_DEVICE;
        if (any(DeviceResult::failed))
            return BATCH_SOME_FAILED;
        if (any(DeviceResult::unverified))
            return BATCH_SOME_UNVERIFIED;
        return reportWritten ? BATCH_ALL_VERIFIED : BATCH_REPORT_NOT_WRITTEN;
    }

    const BatchOptions m_options;
    Console m_console;
    const QString m_localPath;
    BatchRecord m_record;
    // A list: each run's thread keeps a reference to its entry.
    std::list<DeviceRun> m_runs;
    // Raised by the run's thread and lowered by each update's thread, hence atomic.
    std::atomic<int> m_running{0};
    // The plug-ins already dealt with, whether updated, unwanted or given up. This and m_pending
    // are touched only by the run's thread, so they have no lock.
    std::set<PlugKey> m_handled;
    // When each plug-in that cannot be listed yet was first seen.
    std::map<PlugKey, Clock::time_point> m_pending;
    bool m_noDevice = false;
};

} // namespace

// Blocks until the run has ended. Signal handlers and the interrupt flag belong to the whole
// process, so two runs must not overlap.
int runBatch(const BatchOptions& options, std::FILE* out) {
    BatchRun run(options, out);
    return run.run();
}
