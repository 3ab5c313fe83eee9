// SPDX-License-Identifier: MIT
#include "app/failure_words.h"

#include "core/status.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <algorithm>

namespace {

struct FailureWordsText {
    const char* headline;
    const char* advice;
};

enum class failure_kind {
    left_bus,
    several_devices,
    no_device,
    no_access,
    no_answer,
    erase,
    write,
    file
};

// clang-format off
// In the order of failure_kind.
const FailureWordsText WORDS[] = {
    {QT_TRANSLATE_NOOP("FailureWords", "The device left the USB bus during the update."),
     QT_TRANSLATE_NOOP("FailureWords", "Check the cable, put the device back into its boot loader "
                       "and click Try Again. Its firmware is incomplete until an update ends.")},
    {QT_TRANSLATE_NOOP("FailureWords", "Several devices were found and none was picked."),
     QT_TRANSLATE_NOOP("FailureWords", "Pick the device to update, or unplug the others, and "
                       "click Try Again.")},
    {QT_TRANSLATE_NOOP("FailureWords", "The TolvekStation PRO was not found on the USB bus."),
     QT_TRANSLATE_NOOP("FailureWords", "Connect it in its boot loader and click Try Again once "
                       "the status line says it is detected.")},
    {QT_TRANSLATE_NOOP("FailureWords", "This user may not open the TolvekStation PRO."),
     QT_TRANSLATE_NOOP("FailureWords", "Install the udev rule as the line under the status says, plug the "
                       "device in again and click Try Again.")},
    {QT_TRANSLATE_NOOP("FailureWords", "The TolvekStation PRO stopped answering."),
     QT_TRANSLATE_NOOP("FailureWords", "Unplug it, put it back into its boot loader and click "
                       "Try Again.")},
    {QT_TRANSLATE_NOOP("FailureWords", "The device refused to erase a page of its flash."),
     QT_TRANSLATE_NOOP("FailureWords", "Click Try Again. If it fails again, switch on \"Erase "
                       "all memory\" and try once more.")},
    {QT_TRANSLATE_NOOP("FailureWords", "The device refused to write a page of its flash."),
     QT_TRANSLATE_NOOP("FailureWords", "Click Try Again. If it fails again, switch on \"Erase "
                       "all memory\" and try once more.")},
    {QT_TRANSLATE_NOOP("FailureWords", "The firmware file could not be read."),
     QT_TRANSLATE_NOOP("FailureWords", "Check that the file is still there and readable, or "
                       "choose it again.")},
};
// clang-format on

// The first sign that appears in the engine's messages explains the failure: the bus and the
// device's state come before what the engine concluded from them.
struct failure_sign {
    const char* sign;
    failure_kind kind;
};

const failure_sign SIGNS[] = {
    {"LIBUSB_ERROR_NO_DEVICE", failure_kind::left_bus},
    {"More than one DFU capable USB device found", failure_kind::several_devices},
    {"No DFU capable USB device available", failure_kind::no_device},
    {"LIBUSB_ERROR_ACCESS", failure_kind::no_access},
    {"LIBUSB_ERROR_TIMEOUT", failure_kind::no_answer},
    {"Memory erase function failed", failure_kind::erase},
    {"\"ERASE_PAGE\"", failure_kind::erase},
    {"Failed to write whole chunk", failure_kind::write},
    {"Could not open file", failure_kind::file},
};

FailureWords wordsFor(failure_kind kind) {
    const FailureWordsText& text = WORDS[static_cast<int>(kind)];
    return {QCoreApplication::translate("FailureWords", text.headline),
            QCoreApplication::translate("FailureWords", text.advice)};
}

// Where the messages name no cause, the engine's status can.
FailureWords fromStatus(int result) {
    if (result == STATUS_DATA_ERROR)
        return {QObject::tr("The TolvekStation PRO cannot take this file."),
                QObject::tr("Choose the firmware image made for it.")};
    if (result == STATUS_NO_INPUT)
        return wordsFor(failure_kind::file);
    return {QObject::tr("The update did not finish."),
            QObject::tr("Click Try Again. The details below say what the device answered.")};
}

} // namespace

FailureWords explainUpdateFailure(int result, const QString& engineMessages) {
    for (const failure_sign& row : SIGNS) {
        if (engineMessages.contains(QLatin1String(row.sign)))
            return wordsFor(row.kind);
    }
    return fromStatus(result);
}

QString withoutSuffixNote(const QString& engineMessages) {
    QStringList lines = engineMessages.split(QLatin1Char('\n'));
    const auto note = [](const QString& line) {
        return line.startsWith(QLatin1String("Warning: Invalid DFU suffix signature")) ||
               line.startsWith(QLatin1String("A valid DFU suffix will be required"));
    };
    lines.erase(std::remove_if(lines.begin(), lines.end(), note), lines.end());
    return lines.join(QLatin1Char('\n'));
}
