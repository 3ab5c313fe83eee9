// SPDX-License-Identifier: MIT
#include "app/read_back.h"

#include "app/engine_vector.h"
#include "app/firmware_check.h"
#include "core/fatal.h"
#include "core/status.h"
#include "dfu/firmware_file.h"
#include "dfu/progress.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// 0xDEADBEEF as the device stores it.
const QByteArray FLAG_BYTES("\xEF\xBE\xAD\xDE", 4);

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
    const int32_t result = callEngineWith(arguments);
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

// The uploads' progress is not the update's: their reports go to `callback` instead of the
// installed one. Made and ended on the thread that runs the uploads, the only one using the engine
// then.
class ProgressRedirected {
  public:
    explicit ProgressRedirected(progress_callback_fn callback) : m_installed(progressCallback) {
        register_progress_callback(callback);
    }
    ~ProgressRedirected() { register_progress_callback(m_installed); }
    ProgressRedirected(const ProgressRedirected&) = delete;
    ProgressRedirected& operator=(const ProgressRedirected&) = delete;

  private:
    const progress_callback_fn m_installed;
};

} // namespace

ReadBackResult compareReadBack(const QByteArray& written, const QByteArray& image,
                               const QByteArray& flag) {
    if (written != image)
        return {ReadBackVerdict::mismatch, firstDifferenceAt(FIRMWARE_FLASH_START, written, image)};
    if (flag != FLAG_BYTES)
        return {ReadBackVerdict::mismatch,
                firstDifferenceAt(FIRMWARE_FLAG_ADDRESS, FLAG_BYTES, flag)};
    return {ReadBackVerdict::verified, 0};
}

bool imageAsWritten(const QString& localPath, QByteArray& image) {
    const QByteArray path = localPath.toLocal8Bit();
    firmware_file file;
    file.path = path.constData();
    try {
        dfu_load_file(file, suffix_optional, prefix_optional);
    } catch (const engine_exit&) {
        return false;
    }
    const int64_t payload = file.total_size - file.prefix_length - file.suffix_length;
    image = QByteArray(reinterpret_cast<const char*>(file.data.get()) + file.prefix_length,
                       static_cast<int>(payload));
    return true;
}

ReadBackResult readBack(const QString& localPath, const QStringList& deviceOptions,
                        progress_callback_fn uploadProgress) {
    QByteArray written;
    // Private to this user, with a name nobody can guess, and removed with everything in it.
    const QTemporaryDir folder;
    if (!folder.isValid() || !imageAsWritten(localPath, written) || written.isEmpty())
        return {};
    QByteArray image;
    QByteArray flag;
    const ProgressRedirected redirected(uploadProgress);
    const bool read = upload(FIRMWARE_FLASH_START, written.size(),
                             folder.filePath(QStringLiteral("image.bin")), deviceOptions, image) &&
                      upload(FIRMWARE_FLAG_ADDRESS, FLAG_BYTES.size(),
                             folder.filePath(QStringLiteral("flag.bin")), deviceOptions, flag);
    if (!read)
        return {};
    return compareReadBack(written, image, flag);
}
