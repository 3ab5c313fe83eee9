// SPDX-License-Identifier: MIT
#pragma once

#include "app/engine_call.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// How the flash compares with what the update wrote, read back after the update.
enum class ReadBackVerdict {
    verified,   // the image and the success flag are there, byte for byte
    mismatch,   // the flash differs; firstDifference says where
    unverified, // the device could not be read back (or the file no longer read): nothing is known
};

struct ReadBackResult {
    ReadBackVerdict verdict = ReadBackVerdict::unverified;
    uint32_t firstDifference = 0; // a device address, for a mismatch
    // Why it is unverified: the failed upload's cause, or the file's.
    engine_cause cause = engine_cause::none;
};

// Compares what was read back with the image the update wrote at the start of the flash and with
// the success flag. A short read is a difference at the first address missing.
ReadBackResult compareReadBack(const QByteArray& written, const QByteArray& image,
                               const QByteArray& flag);

// The bytes the update wrote from the file at `localPath`: the file as the engine loads it for a
// download, without a DFU suffix or prefix. Fails when the file cannot be read.
bool imageAsWritten(const QString& localPath, QByteArray& image);

// Reads the image's range and the success flag back from the device through two engine uploads
// into a private temporary folder (removed afterwards) and compares them. `deviceOptions` name the
// device among several (empty with one). The uploads, each an engine call on a context of its
// own, report to `sinks`.
ReadBackResult readBack(const QString& localPath, const QStringList& deviceOptions,
                        const EngineSinks& sinks);
