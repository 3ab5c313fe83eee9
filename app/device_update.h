// SPDX-License-Identifier: MIT
#pragma once

#include "app/engine_call.h"
#include "app/read_back.h"

#include <QString>
#include <QStringList>

#include <optional>

// One TolvekStation's whole update among several: the engine's write, then its read-back, each
// call on a context of its own, so that several run at once on threads of their own.

// What came of one device's update.
enum class DeviceResult {
    verified,   // written, and read back equal to the file
    failed,     // the write failed, or the flash differs from the file
    unverified, // written without an error, but it could not be read back
};

struct DeviceUpdateOutcome {
    DeviceResult result = DeviceResult::failed;
    // The write's result, or the read-back's cause and first differing address.
    engine_result cause;
    // The engine's last error lines, and all it wrote, for the details.
    QString engineError;
    QString engineText;
    double seconds = 0;
};

// The result as reports name it: "verified", "failed" or "unverified".
QString resultName(DeviceResult result);

// How a device's update ended, in plain words for people.
QString describeResult(DeviceResult result, const engine_result& cause);

// The update's argument vector: the window's for one device, with `deviceOptions` after argument
// 0 where a device must be named.
QStringList updateArguments(const QString& localPath, const QStringList& deviceOptions,
                            bool eraseAll);

// The options that name one device in every call of its update when several are there: its
// port, and its serial number as well where it has one, so that no other device may answer.
QStringList deviceOptionsFor(const listed_device& device);

// Writes the file at `localPath` into the device that `deviceOptions` name and reads it back.
// The calls' progress events go to `sinks`; their text is kept for the outcome (and reaches the
// process's streams only where `sinks` says so).
DeviceUpdateOutcome updateDevice(const QString& localPath, const QStringList& deviceOptions,
                                 bool eraseAll, const EngineSinks& sinks);
