#include "app/firmware_check.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QStringList>

#include <cstddef>

namespace {

// A DFU suffix ends in "UFD", its length and a CRC; a DfuSe file begins with "DfuSe".
constexpr int SUFFIX_BYTES = 16;
constexpr int SUFFIX_SIGNATURE_FROM_END = 8;
const QByteArray SUFFIX_SIGNATURE("UFD");
const QByteArray DFUSE_SIGNATURE("DfuSe");
constexpr int VECTOR_TABLE_START_BYTES = 8;

QString byteCount(qint64 count) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
}

QString hex(uint32_t value) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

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
    if (file.size() > FIRMWARE_MAX_BYTES)
        return QObject::tr("The file %1 is too large for the TolvekStation PRO: %2 bytes, where "
                           "at most %3 fit. A larger image would reach into the page of the "
                           "success flag at %4.")
            .arg(name, byteCount(file.size()), byteCount(FIRMWARE_MAX_BYTES),
                 hex(FIRMWARE_FLAG_ADDRESS));
    return {};
}

QStringList containerDoubts(const QByteArray& head, const QByteArray& tail) {
    QStringList doubts;
    if (head.startsWith(DFUSE_SIGNATURE))
        doubts << QObject::tr("It is a DfuSe file, a container that names its own addresses. The "
                              "updater writes raw images: the container itself would be written "
                              "to the start of the flash. Choose the raw .bin image instead.");
    else if (tail.size() == SUFFIX_BYTES && tail.mid(SUFFIX_BYTES - SUFFIX_SIGNATURE_FROM_END,
                                                     SUFFIX_SIGNATURE.size()) == SUFFIX_SIGNATURE)
        doubts << QObject::tr("It ends in a DFU suffix. The updater writes raw images: it leaves "
                              "a valid suffix out and writes the rest as it is.");
    return doubts;
}

QStringList vectorTableDoubts(const QByteArray& head) {
    if (head.size() < VECTOR_TABLE_START_BYTES)
        return {QObject::tr("It is only %n byte(s) long, too short to begin with the vector table "
                            "that firmware starts with.",
                            nullptr, head.size())};
    QStringList doubts;
    const uint32_t stack = le32At(head, 0);
    if (stack < DEVICE_RAM_START || stack > DEVICE_RAM_END)
        doubts << QObject::tr("Its first word, %1, is not a stack pointer inside the device's RAM "
                              "(%2 to %3).")
                      .arg(hex(stack), hex(DEVICE_RAM_START), hex(DEVICE_RAM_END));
    const uint32_t reset = le32At(head, 4);
    const bool thumb = (reset & 1U) != 0;
    const uint32_t target = reset & ~1U;
    if (!thumb || target < FIRMWARE_FLASH_START || target >= FIRMWARE_FLAG_ADDRESS)
        doubts << QObject::tr("Its second word, %1, is not a reset address in the device's flash "
                              "(an odd address from %2 to %3).")
                      .arg(hex(reset), hex(FIRMWARE_FLASH_START + 1),
                           hex(FIRMWARE_FLAG_ADDRESS - 1));
    return doubts;
}

} // namespace

FirmwareCheck checkFirmwareFile(const QString& localPath) {
    const QFileInfo info(localPath);
    QFile file(localPath);
    const QString refusal = refusalOf(info, file);
    if (!refusal.isEmpty())
        return refused(refusal);
    const QByteArray head = file.read(VECTOR_TABLE_START_BYTES);
    QByteArray tail;
    if (file.size() >= SUFFIX_BYTES && file.seek(file.size() - SUFFIX_BYTES))
        tail = file.read(SUFFIX_BYTES);
    if (file.error() != QFileDevice::NoError)
        return refused(QObject::tr("The file %1 cannot be read (%2).")
                           .arg(info.fileName(), file.errorString()));
    const QStringList doubts = containerDoubts(head, tail) + vectorTableDoubts(head);
    if (doubts.isEmpty())
        return {FileVerdict::writable, {}};
    return {FileVerdict::doubtful, doubts.join(QLatin1Char('\n'))};
}
