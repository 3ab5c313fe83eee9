// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// What `TolvekUpdate --batch FILE` was asked to do: update TolvekStations without a window.
struct BatchOptions {
    QString file;
    // Only these devices, by serial number or by port path; every one connected where both are
    // empty.
    QStringList serials;
    QStringList paths;
    bool eraseAll = false;
    // Writes a doubtful file; a refused file stays refused.
    bool force = false;
    // Where the JSON report goes; none where empty.
    QString report;
    // Waits until this many devices are there before starting (0: starts with those there).
    int waitFor = 0;
    int timeoutSeconds = 60;
    // Updates each device as it is plugged in, until interrupted.
    bool watch = false;
};

// The exit statuses of a batch run, from the most to the least severe of what happened; the help
// and the manual page list them.
enum BatchStatus : int {
    BATCH_ALL_VERIFIED = 0,
    BATCH_USAGE = 1,
    BATCH_FILE_REFUSED = 2,
    BATCH_NO_DEVICE = 3,
    BATCH_SOME_FAILED = 4,
    BATCH_SOME_UNVERIFIED = 5,
    BATCH_REPORT_NOT_WRITTEN = 6,
};
