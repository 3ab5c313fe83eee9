// SPDX-License-Identifier: MIT
#include "app/read_back.h"

#include "app/engine_call.h"
#include "core/status.h"
#include "dfu/firmware_file.h"
#include "engine/entry.h"
#include "product/tolvekstation.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The success flag as the device stores it: little-endian.
QByteArray flagBytes() {
    QByteArray bytes;
    for (uint32_t i = 0; i < SUCCESS_FLAG_LENGTH; ++i)
        bytes.append(static_cast<char>(SUCCESS_FLAG_VALUE >> (8 * i) & 0xff));
    return bytes;
}

uint32_t firstDifferenceAt(uint32_t start, const QByteArray& expected, const QByteArray& actual) {
    const int common = std::min(expected.size(), actual.size());
    const auto differs = std::mismatch(expected.begin(), expected.begin() + common, actual.begin());
    return start + static_cast<uint32_t>(differs.first - expected.begin());
}

QString rangeOption(uint32_t address, int length) {
    return QStringLiteral("0x%1:%2").arg(address, 8, 16, QLatin1Char('0')).arg(length);
}

// One upload of `length` bytes at `address` into a new file at `path`; false when the engine
// failed or the file cannot be read.
bool upload(uint32_t address, int length, const QString& path, const QStringList& deviceOptions,
            const EngineSinks& sinks, QByteArray& content) {
    const QStringList arguments = QStringList{QStringLiteral("zimflash")} + deviceOptions +
                                  QStringList{QStringLiteral("-a"),
                                              QStringLiteral("0"),
                                              QStringLiteral("-d"),
                                              QStringLiteral("0483:df11"),
                                              QStringLiteral("--dfuse-address"),
                                              rangeOption(address, length),
                                              QStringLiteral("-U"),
                                              path};
    const int32_t result = callEngine(arguments, QString(), sinks).returned;
    if (result != STATUS_OK) {
        qWarning() << "Read-back upload at" << Qt::hex << address << "ended with" << Qt::dec
                   << result;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

} // namespace

ReadBackResult compareReadBack(const QByteArray& written, const QByteArray& image,
                               const QByteArray& flag) {
    if (written != image)
        return {ReadBackVerdict::mismatch, firstDifferenceAt(TOLVEK_FLASH_START, written, image)};
    if (flag != flagBytes())
        return {ReadBackVerdict::mismatch, firstDifferenceAt(FLAG_PAGE_ADDRESS, flagBytes(), flag)};
    return {ReadBackVerdict::verified, 0};
}

bool imageAsWritten(const QString& localPath, QByteArray& image) {
    const QByteArray path = localPath.toLocal8Bit();
    firmware_file file;
    file.path = path.constData();
    // Quiet: the update's own call has said all there is to say about the file.
    engine_context ctx;
    if (!load_firmware_file(ctx, file).ok())
        return false;
    const int64_t payload = file.total_size - file.prefix_length - file.suffix_length;
    image = QByteArray(reinterpret_cast<const char*>(file.data.get()) + file.prefix_length,
                       static_cast<int>(payload));
    return true;
}

ReadBackResult readBack(const QString& localPath, const QStringList& deviceOptions,
                        const EngineSinks& sinks) {
    QByteArray written;
    // Private to this user, with a name nobody can guess, and removed with everything in it.
    const QTemporaryDir folder;
    if (!folder.isValid() || !imageAsWritten(localPath, written) || written.isEmpty())
        return {};
    QByteArray image;
    QByteArray flag;
    const bool read =
        upload(TOLVEK_FLASH_START, written.size(), folder.filePath(QStringLiteral("image.bin")),
               deviceOptions, sinks, image) &&
        upload(FLAG_PAGE_ADDRESS, static_cast<int>(SUCCESS_FLAG_LENGTH),
               folder.filePath(QStringLiteral("flag.bin")), deviceOptions, sinks, flag);
    if (!read)
        return {};
    return compareReadBack(written, image, flag);
}
