// SPDX-License-Identifier: MIT
#include "app/firmware_check.h"

#include "core/crc32.h"
#include "product/tolvekstation.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QStringList>

#include <cstddef>

namespace {

// A DFU suffix: the DFU version at byte 6, "UFD" at byte 8, its length and a CRC of everything
// before the CRC at the end. A DfuSe file begins with "DfuSe" and has DFU version 1.1a.
constexpr int SUFFIX_BYTES = 16;
constexpr int SUFFIX_BCD_DFU_AT = 6;
constexpr int SUFFIX_SIGNATURE_AT = 8;
constexpr int SUFFIX_CRC_BYTES = 4;
const QByteArray SUFFIX_SIGNATURE("UFD");
const QByteArray DFUSE_SIGNATURE("DfuSe");
constexpr uint16_t DFUSE_VERSION = 0x011a;
// Two words of four bytes each: the initial stack pointer, then the reset address.
constexpr int VECTOR_TABLE_START_BYTES = 8;

QString byteCount(qint64 count) {
    return QLocale().toString(count);
}

// Starts at the highest byte and shifts it up as the lower ones follow: 78 56 34 12 gives
// 0x12345678. The caller must have checked that four bytes exist at `offset`.
uint32_t le32At(const QByteArray& bytes, int offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes.at(offset + i));
    return value;
}

FirmwareCheck refused(const QString& text) {
    return {FileVerdict::refused, text};
}

// Why the file can never be written, or empty; opens it to find out whether it can be read.
QString refusalOf(const QFileInfo& info, QFile& file) {
    const QString name = info.fileName();
    // The order picks the clearest message: a folder would otherwise get the vaguer answer about
    // ordinary files.
    if (!info.exists())
        return QObject::tr("The file %1 is no longer there. Choose it again.").arg(name);
    if (info.isDir())
        return QObject::tr("%1 is a folder, not a firmware file.").arg(name);
    if (!info.isFile())
        return QObject::tr("%1 is not an ordinary file, so it cannot be a firmware image.")
            .arg(name);
    if (!file.open(QIODevice::ReadOnly))
        return QObject::tr("The file %1 cannot be read (%2). Check its permissions or copy it "
                           "somewhere this user can read.")
            .arg(name, file.errorString());
    if (file.size() == 0)
        return QObject::tr("The file %1 is empty: there is nothing to write.").arg(name);
    // Tested before the content is loaded, so an oversized file is not read into memory.
    if (file.size() > TOLVEK_IMAGE_MAX_BYTES)
        return QObject::tr("The file %1 is too large for the TolvekStation PRO: %2 bytes, where "
                           "at most %3 fit. A larger image would reach into the page of the "
                           "success flag at %4.")
            .arg(name, byteCount(file.size()), byteCount(TOLVEK_IMAGE_MAX_BYTES),
                 hexAddress(FLAG_PAGE_ADDRESS));
    // Nothing against it: `file` stays open here, and the caller reads from it.
    return {};
}

// The DFU suffix at the end of the file as the engine reads it: only one whose CRC holds counts.
struct Suffix {
    bool valid = false;
    uint16_t bcdDFU = 0;
};

Suffix suffixOf(const QByteArray& content) {
    if (content.size() < SUFFIX_BYTES)
        return {};
    // In a file of 100 bytes the suffix starts at 84, its signature at 92 and its CRC at 96, and
    // the CRC covers bytes 0 to 95.
    const int start = content.size() - SUFFIX_BYTES;
    if (content.mid(start + SUFFIX_SIGNATURE_AT, SUFFIX_SIGNATURE.size()) != SUFFIX_SIGNATURE)
        return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.constData());
    const uint32_t stored = le32At(content, content.size() - SUFFIX_CRC_BYTES);
    const uint32_t computed = dfu_crc32_update(
        DFU_CRC32_INITIAL, bytes, static_cast<size_t>(content.size() - SUFFIX_CRC_BYTES));
    // "UFD" may turn up in ordinary firmware by chance; without a matching CRC those bytes count
    // as image data.
    if (stored != computed)
        return {};
    // Low byte first: 1a 01 becomes 0x011a, the DfuSe version.
    return {true, static_cast<uint16_t>(bytes[start + SUFFIX_BCD_DFU_AT] |
                                        bytes[start + SUFFIX_BCD_DFU_AT + 1] << 8)};
}

// A DfuSe file says where its images go; written raw, its container would land in the flash, and
// the engine refuses that.
bool isDfuSeFile(const QByteArray& content, const Suffix& suffix) {
    // Either sign is enough: the prefix still tells when the suffix is damaged or cut off, the
    // version when the prefix is not there.
    return content.startsWith(DFUSE_SIGNATURE) || (suffix.valid && suffix.bcdDFU == DFUSE_VERSION);
}

// Looks at the first two words only and raises doubts, not refusals. Each word is tested on its
// own, so one file can earn two doubts.
QStringList vectorTableDoubts(const QByteArray& content) {
    if (content.size() < VECTOR_TABLE_START_BYTES)
        return {QObject::tr("It is only %n byte(s) long, too short to begin with the vector table "
                            "that firmware starts with.",
                            nullptr, content.size())};
    QStringList doubts;
    const uint32_t stack = le32At(content, 0);
    // Both ends count as inside: a Cortex-M stack moves down before it stores, so it may begin at
    // the very end of RAM.
    if (stack < TOLVEK_RAM_START || stack > TOLVEK_RAM_END)
        doubts << QObject::tr("Its first word, %1, is not a stack pointer inside the device's RAM "
                              "(%2 to %3).")
                      .arg(hexAddress(stack), hexAddress(TOLVEK_RAM_START),
                           hexAddress(TOLVEK_RAM_END));
    const uint32_t reset = le32At(content, 4);
    // Bit 0 of a Cortex-M reset address marks Thumb code and is not part of the address:
    // 0x08000101 starts at 0x08000100. An even word is doubted wherever it points.
    const bool thumb = (reset & 1U) != 0;
    const uint32_t target = reset & ~1U;
    if (!thumb || target < TOLVEK_FLASH_START || target >= FLAG_PAGE_ADDRESS)
        doubts << QObject::tr("Its second word, %1, is not a reset address in the device's flash "
                              "(an odd address from %2 to %3).")
                      .arg(hexAddress(reset), hexAddress(TOLVEK_FLASH_START + 1),
                           hexAddress(FLAG_PAGE_ADDRESS - 1));
    return doubts;
}

} // namespace

// Refusals come first and end the check; what passes them is at worst doubtful. The order matters:
// refusalOf() opens the file that is read next, and the suffix is needed for the DfuSe test as
// well as for the first doubt.
FirmwareCheck checkFirmwareFile(const QString& localPath) {
    const QFileInfo info(localPath);
    QFile file(localPath);
    const QString refusal = refusalOf(info, file);
    if (!refusal.isEmpty())
        return refused(refusal);
    const QByteArray content = file.readAll();
    // The size is asked for again, so a file that was cut short or grew during the read is refused
    // and not judged by a part.
    if (file.error() != QFileDevice::NoError || content.size() != file.size())
        return refused(QObject::tr("The file %1 cannot be read (%2).")
                           .arg(info.fileName(), file.errorString()));
    const Suffix suffix = suffixOf(content);
    if (isDfuSeFile(content, suffix))
        return refused(QObject::tr("%1 is a DfuSe file, a container that names its own "
                                   "addresses. The updater writes raw images only: choose the "
                                   "raw .bin image.")
                           .arg(info.fileName()));
    QStringList doubts;
    if (suffix.valid)
        doubts << QObject::tr("It ends in a DFU suffix. The updater writes raw images: it leaves "
                              "the suffix out and writes the rest as it is.");
    doubts << vectorTableDoubts(content);
    if (doubts.isEmpty())
        return {FileVerdict::writable, {}};
    return {FileVerdict::doubtful, doubts.join(QLatin1Char('\n'))};
}

// Pads to eight digits, so 0x801 becomes 0x00000801. The prefix is added after toUpper(), which
// would turn it into 0X.
QString hexAddress(uint32_t address) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper();
}
