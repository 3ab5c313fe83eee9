// SPDX-License-Identifier: MIT
#include "app/batch_report.h"

#include "app/firmware_check.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// An empty text becomes a default QJsonValue, which is JSON null, so the key stays in the entry
// and a reader can tell "has none" from a real text.
QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// Builds one entry of the report's "devices" array. Each key is written for every device, with
// null where it does not apply, so all entries have the same shape.
QJsonObject deviceJson(const BatchDeviceRecord& device) {
    QJsonObject entry;
    entry[QStringLiteral("serial")] = textOrNull(device.serial);
    entry[QStringLiteral("port_path")] = device.path;
    entry[QStringLiteral("result")] = resultName(device.result);
    // A device without a cause gets null here, so the name "none" from causeName() does not reach
    // this field.
    entry[QStringLiteral("cause")] =
        device.cause.cause == engine_cause::none ? QJsonValue() : causeName(device.cause.cause);
    // The address is optional even for a mismatch, so both the cause and the address are tested
    // before it is dereferenced; otherwise the field is null.
    entry[QStringLiteral("first_difference")] =
        device.cause.cause == engine_cause::verify_mismatch && device.cause.address
            ? QJsonValue(hexAddress(*device.cause.address))
            : QJsonValue();
    // Rounds to a tenth of a second: 12.34 becomes 123.4, then 123, then 12.3.
    entry[QStringLiteral("seconds")] = qRound(device.seconds * 10) / 10.0;
    return entry;
}

} // namespace

// Both the JSON report and the console lines take their cause names from here, so changing a text
// changes what readers of either see. The switch has no default, which lets a compiler warn when
// an enumerator is added without a name.
QString causeName(engine_cause cause) {
    switch (cause) {
    case engine_cause::none:
        return QStringLiteral("none");
    case engine_cause::usage:
        return QStringLiteral("usage");
    case engine_cause::no_device:
        return QStringLiteral("no_device");
    case engine_cause::several_devices:
        return QStringLiteral("several_devices");
    case engine_cause::cannot_open:
        return QStringLiteral("cannot_open");
    case engine_cause::file_unreadable:
        return QStringLiteral("file_unreadable");
    case engine_cause::file_refused:
        return QStringLiteral("file_refused");
    case engine_cause::cannot_create:
        return QStringLiteral("cannot_create");
    case engine_cause::erase_refused:
        return QStringLiteral("erase_refused");
    case engine_cause::write_refused:
        return QStringLiteral("write_refused");
    case engine_cause::device_left:
        return QStringLiteral("device_left");
    case engine_cause::timed_out:
        return QStringLiteral("timed_out");
    case engine_cause::usb_failed:
        return QStringLiteral("usb_failed");
    case engine_cause::protocol:
        return QStringLiteral("protocol");
    case engine_cause::verify_mismatch:
        return QStringLiteral("verify_mismatch");
    case engine_cause::upload_refused:
        return QStringLiteral("upload_refused");
    case engine_cause::flag_not_written:
        return QStringLiteral("flag_not_written");
    case engine_cause::out_of_memory:
        return QStringLiteral("out_of_memory");
    case engine_cause::internal:
        return QStringLiteral("internal");
    }
    // Reached only by a value that matches none of the cases above.
    return QStringLiteral("internal");
}

// Devices are written in the order the record holds them; the batch run sorts them by port before
// it calls this.
QByteArray reportJson(const BatchRecord& record) {
    QJsonObject file;
    file[QStringLiteral("name")] = QFileInfo(record.filePath).fileName();
    file[QStringLiteral("path")] = QFileInfo(record.filePath).absoluteFilePath();
    file[QStringLiteral("size")] = record.fileSize;
    // Hex digits are plain ASCII, so Latin-1 loses nothing. Where the file could not be read the
    // hash is empty and the field is an empty string, not null.
    file[QStringLiteral("sha256")] = QString::fromLatin1(record.sha256);
    QJsonArray devices;
    for (const BatchDeviceRecord& device : record.devices)
        devices.append(deviceJson(device));
    QJsonObject report;
    report[QStringLiteral("file")] = file;
    report[QStringLiteral("erase_all")] = record.eraseAll;
    report[QStringLiteral("start")] = record.start.toString(Qt::ISODateWithMs);
    report[QStringLiteral("end")] = record.end.toString(Qt::ISODateWithMs);
    report[QStringLiteral("interrupted")] = record.interrupted;
    report[QStringLiteral("devices")] = devices;
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

bool writeReport(const QString& path, const BatchRecord& record, QString& error) {
    QSaveFile file(path);
    // The steps stop at the first failure: write() gives -1 on an error, and only commit() puts
    // the new file in the place of `path`. Without a commit an existing report stays as it was.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(reportJson(record)) >= 0 && file.commit();
    if (!written)
        error = file.errorString();
    return written;
}

// The hash reads the file through the device to its end. An empty file still has a hash of 64
// digits, so an empty result means only that opening or reading failed.
QByteArray fileSha256(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}
