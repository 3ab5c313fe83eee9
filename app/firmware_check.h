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

// The device's memory as the updater writes it. The RAM range is that of the device's class
// (96 KiB of SRAM); an initial stack pointer may equal its end, where the stack starts.
constexpr uint32_t FIRMWARE_FLASH_START = 0x08000000;
constexpr uint32_t FIRMWARE_FLAG_ADDRESS = 0x0807C000;
constexpr uint32_t FIRMWARE_MAX_BYTES = FIRMWARE_FLAG_ADDRESS - FIRMWARE_FLASH_START;
constexpr uint32_t DEVICE_RAM_START = 0x20000000;
constexpr uint32_t DEVICE_RAM_END = 0x20018000;

FirmwareCheck checkFirmwareFile(const QString& localPath);

// A device address as the window writes it: 0x0807C000.
QString hexAddress(uint32_t address);
