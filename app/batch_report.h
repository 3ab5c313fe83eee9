// SPDX-License-Identifier: MIT
#pragma once

#include "app/device_update.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// One device of a batch run as the report and the summary name it.
struct BatchDeviceRecord {
    QString serial; // empty where the device has none
    QString path;   // its port path, as -p takes it
    DeviceResult result = DeviceResult::failed;
    engine_result cause;
    double seconds = 0;
};

struct BatchRecord {
    QString filePath;
    qint64 fileSize = 0;
    QByteArray sha256; // hex
    bool eraseAll = false;
    QDateTime start;
    QDateTime end;
    bool interrupted = false;
    std::vector<BatchDeviceRecord> devices;
};

// The cause as the report names it: the engine's typed cause, such as "device_left".
QString causeName(engine_cause cause);

// The report as JSON.
QByteArray reportJson(const BatchRecord& record);

// Writes the report through a temporary file that replaces `path` only once it is whole; false
// (with the reason in `error`) when it cannot be written.
bool writeReport(const QString& path, const BatchRecord& record, QString& error);

// The file's SHA-256 in hex; empty when it cannot be read.
QByteArray fileSha256(const QString& path);
