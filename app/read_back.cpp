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
    // Lowest byte first, whatever the host's byte order: a value of 0x11223344 would give 44 33 22
    // 11.
    for (uint32_t i = 0; i < SUCCESS_FLAG_LENGTH; ++i)
        bytes.append(static_cast<char>(SUCCESS_FLAG_VALUE >> (8 * i) & 0xff));
    return bytes;
}

// Compares only the length both have, since std::mismatch would read past a shorter `actual`. With
// 10 bytes expected and 6 equal ones read, the result is start + 6. Equal inputs give the address
// after the last byte, so callers compare first.
uint32_t firstDifferenceAt(uint32_t start, const QByteArray& expected, const QByteArray& actual) {
    const int common = std::min(expected.size(), actual.size());
    const auto differs = std::mismatch(expected.begin(), expected.begin() + common, actual.begin());
    return start + static_cast<uint32_t>(differs.first - expected.begin());
}

// For 0x08000000 and 4096 bytes this gives "0x08000000:4096": the address in hex, the length in
// decimal.
QString rangeOption(uint32_t address, int length) {
    return QStringLiteral("0x%1:%2").arg(address, 8, 16, QLatin1Char('0')).arg(length);
}

// One upload of `length` bytes at `address` into a new file at `path`; the engine's result, or a
// failure when the file cannot be read.
engine_result upload(uint32_t address, int length, const QString& path,
                     const QStringList& deviceOptions, const EngineSinks& sinks,
                     QByteArray& content) {
    const QStringList arguments = QStringList{QStringLiteral("zimflash")} + deviceOptions +
                                  QStringList{QStringLiteral("-a"),
                                              QStringLiteral("0"),
                                              QStringLiteral("-d"),
                                              QStringLiteral("0483:df11"),
                                              QStringLiteral("--dfuse-address"),
                                              rangeOption(address, length),
                                              QStringLiteral("-U"),
                                              path};
    const engine_result result = callEngine(arguments, QString(), sinks).outcome.result;
    if (!result.ok()) {
        qWarning() << "Read-back upload at" << Qt::hex << address << "ended with" << Qt::dec
                   << result.status;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return engine_failure(STATUS_CANT_CREATE, engine_cause::cannot_create);
    content = file.readAll();
    return result;
}

} // namespace

// The image goes first, so where both differ the address reported belongs to the image. The
// inequality tests also catch a difference in length alone, such as a short read.
ReadBackResult compareReadBack(const QByteArray& written, const QByteArray& image,
                               const QByteArray& flag) {
    if (written != image)
        return {ReadBackVerdict::mismatch, firstDifferenceAt(TOLVEK_FLASH_START, written, image),
                engine_cause::verify_mismatch};
    if (flag != flagBytes())
        return {ReadBackVerdict::mismatch, firstDifferenceAt(FLAG_PAGE_ADDRESS, flagBytes(), flag),
                engine_cause::verify_mismatch};
    return {ReadBackVerdict::verified, 0};
}

bool imageAsWritten(const QString& localPath, QByteArray& image) {
    // Held in a variable so that the pointer from constData() stays valid during the load below.
    const QByteArray path = localPath.toLocal8Bit();
    firmware_file file;
    file.path = path.constData();
    // Quiet: the update's own call has said all there is to say about the file.
    engine_context ctx;
    ctx.to_streams = false;
    if (!load_firmware_file(ctx, file).ok())
        return false;
    // A file of 1040 bytes with a 16-byte suffix and no prefix leaves 1024.
    const int64_t payload = file.total_size - file.prefix_length - file.suffix_length;
    // Starts behind the prefix and copies the bytes, so `image` does not depend on the buffer in
    // `file`.
    image = QByteArray(reinterpret_cast<const char*>(file.data.get()) + file.prefix_length,
                       static_cast<int>(payload));
    return true;
}

// Loads the file again, uploads the image's range, then the flag, and compares only when both
// uploads succeeded. An earlier failure gives unverified, not mismatch, because it says nothing
// about what the flash holds.
ReadBackResult readBack(const QString& localPath, const QStringList& deviceOptions,
                        const EngineSinks& sinks) {
    QByteArray written;
    // Private to this user, with a name nobody can guess, and removed with everything in it.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return {ReadBackVerdict::unverified, 0, engine_cause::cannot_create};
    // An image without bytes leaves nothing to compare, so it counts as a file that could not be
    // read.
    if (!imageAsWritten(localPath, written) || written.isEmpty())
        return {ReadBackVerdict::unverified, 0, engine_cause::file_unreadable};
    QByteArray image;
    QByteArray flag;
    engine_result read =
        upload(TOLVEK_FLASH_START, written.size(), folder.filePath(QStringLiteral("image.bin")),
               deviceOptions, sinks, image);
    // Runs only after a good first upload, so `read` keeps the cause of whichever upload failed
    // first.
    if (read.ok())
        read = upload(FLAG_PAGE_ADDRESS, static_cast<int>(SUCCESS_FLAG_LENGTH),
                      folder.filePath(QStringLiteral("flag.bin")), deviceOptions, sinks, flag);
    if (!read.ok())
        return {ReadBackVerdict::unverified, 0, read.cause};
    return compareReadBack(written, image, flag);
}
