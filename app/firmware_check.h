// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>

// What the updater can tell about a chosen file before it writes anything: whether it can ever be
// written, and whether it looks like firmware for the TolvekStation PRO at all.
enum class FileVerdict {
    writable, // nothing against it
    doubtful, // it can be written, but the user must confirm it first
    refused,  // it can never be written
};

struct FirmwareCheck {
    FileVerdict verdict = FileVerdict::refused;
    // Plain words for the user: why it is refused, or each doubt on a line of its own; empty for a
    // writable file.
    QString text;
};

FirmwareCheck checkFirmwareFile(const QString& localPath);

// A device address as the window writes it: 0x0807C000.
QString hexAddress(uint32_t address);
