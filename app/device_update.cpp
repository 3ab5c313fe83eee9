// SPDX-License-Identifier: MIT
#include "app/device_update.h"

#include "app/engine_output.h"
#include "app/failure_words.h"
#include "app/firmware_check.h"
#include "core/status.h"

#include <QCoreApplication>

#include <chrono>

namespace {

// Carries one device through write and read-back and turns what came of them into a result, a
// cause and the engine's text. The read-back runs only after a write without error, and its
// verdict then decides the result; a failed write keeps its own cause. The remaining functions
// build the argument vector and the options naming the device, and put results into fixed names or
// translated sentences. Nothing here is shared between calls, as each update has its own output
// object.
const char* const UPDATE_MASS_ERASE = "0x08000000:492000:mass-erase:force";
const char* const UPDATE_REVERSE_ERASE = "0x08000000:492000:reverse-erase";

DeviceUpdateOutcome outcomeOfReadBack(const ReadBackResult& readBack) {
    DeviceUpdateOutcome outcome;
    switch (readBack.verdict) {
    case ReadBackVerdict::verified:
        outcome.result = DeviceResult::verified;
        break;
    case ReadBackVerdict::mismatch:
        outcome.result = DeviceResult::failed;
        // The status is STATUS_OK because no engine call failed: the mismatch shows only in the
        // cause and the address.
        outcome.cause =
            engine_failure(STATUS_OK, engine_cause::verify_mismatch, readBack.firstDifference);
        break;
    case ReadBackVerdict::unverified:
        outcome.result = DeviceResult::unverified;
        outcome.cause.cause = readBack.cause;
        break;
    }
    return outcome;
}

} // namespace

QString resultName(DeviceResult result) {
    switch (result) {
    case DeviceResult::verified:
        return QStringLiteral("verified");
    case DeviceResult::unverified:
        return QStringLiteral("unverified");
    // Covers failed, and also gives the function a value for anything outside the enum.
    default:
        return QStringLiteral("failed");
    }
}

QString describeResult(DeviceResult result, const engine_result& cause) {
    switch (result) {
    case DeviceResult::verified:
        return QCoreApplication::translate("DeviceUpdate", "Verified");
    case DeviceResult::unverified:
        return QCoreApplication::translate("DeviceUpdate",
                                           "Written, but it could not be read back to verify it.");
    default:
        break;
    }
    // The address is optional, so a mismatch without one falls through to the general explanation.
    if (cause.cause == engine_cause::verify_mismatch && cause.address)
        return QCoreApplication::translate("DeviceUpdate",
                                           "The firmware read back differs from the file at %1.")
            .arg(hexAddress(*cause.address));
    return explainUpdateFailure(cause).headline;
}

QStringList updateArguments(const QString& localPath, const QStringList& deviceOptions,
                            bool eraseAll) {
    // The program name must stay first, as argument 0. For a device at port 1-2 with serial TS0002
    // the vector starts zimflash -p 1-2 -S TS0002 -a 0.
    return QStringList{QStringLiteral("zimflash")} + deviceOptions +
           QStringList{QStringLiteral("-a"),
                       QStringLiteral("0"),
                       QStringLiteral("-d"),
                       QStringLiteral("0483:df11"),
                       QStringLiteral("--dfuse-address"),
                       QString::fromLatin1(eraseAll ? UPDATE_MASS_ERASE : UPDATE_REVERSE_ERASE),
                       QStringLiteral("-D"),
                       localPath};
}

QStringList deviceOptionsFor(const listed_device& device) {
    QStringList options{QStringLiteral("-p"), QString::fromStdString(device.path)};
    if (!device.serial.empty())
        options << QStringLiteral("-S") << QString::fromStdString(device.serial);
    return options;
}

DeviceUpdateOutcome updateDevice(const QString& localPath, const QStringList& deviceOptions,
                                 bool eraseAll, const EngineSinks& sinks) {
    const auto started = std::chrono::steady_clock::now();
    EngineOutput output;
    // A copy, because the caller's sinks are const and two of their fields are changed here.
    EngineSinks kept = sinks;
    // Replaces any output the caller had set, so that updates running side by side do not mix
    // their texts.
    kept.output = &output;
    const EngineCallResult write =
        callEngine(updateArguments(localPath, deviceOptions, eraseAll), localPath, kept);
    DeviceUpdateOutcome outcome;
    if (write.outcome.result.ok()) {
        kept.progress = nullptr; // the read-back's uploads are not the update's bar
        // Assigns the whole outcome, so the texts and the time must be filled in after it.
        outcome = outcomeOfReadBack(readBack(localPath, deviceOptions, kept));
    } else {
        // The result needs no setting, since it starts as failed.
        outcome.cause = write.outcome.result;
    }
    // Taken once, after the last engine call, so that a read-back's messages are in the capture as
    // well.
    const EngineOutput::Capture capture = output.take();
    outcome.engineError = capture.lastError;
    outcome.engineText = capture.text;
    // Covers the read-back too, not the write alone.
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return outcome;
}
