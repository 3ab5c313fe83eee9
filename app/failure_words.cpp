// SPDX-License-Identifier: MIT
#include "app/failure_words.h"

#include <QCoreApplication>
#include <QObject>

#include <optional>

namespace {

// Turns the cause in an engine result into a translated headline and a piece of advice. The cause
// is first mapped to a failure kind, the kind picks a row in a table of source texts, and that row
// is translated at each lookup. A cause without a kind gets either the words for a refused file or
// a general pair.
struct FailureWordsText {
    const char* headline;
    const char* advice;
};

// The values count from 0 and index WORDS, so a kind added, removed or moved here needs the same
// change in the table: erase is 5 and picks the sixth row.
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
     QT_TRANSLATE_NOOP("FailureWords", "Install the udev rule as the hint below says, plug the "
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

FailureWords wordsFor(failure_kind kind) {
    const FailureWordsText& text = WORDS[static_cast<int>(kind)];
    // The context name must equal the one in the table's QT_TRANSLATE_NOOP marks; otherwise no
    // translation is found and the source text is shown.
    return {QCoreApplication::translate("FailureWords", text.headline),
            QCoreApplication::translate("FailureWords", text.advice)};
}

// The kind of failure a cause names; none where plain words cannot add to the status.
std::optional<failure_kind> kindOf(engine_cause cause) {
    switch (cause) {
    case engine_cause::device_left:
        return failure_kind::left_bus;
    case engine_cause::several_devices:
        return failure_kind::several_devices;
    case engine_cause::no_device:
        return failure_kind::no_device;
    case engine_cause::cannot_open:
        return failure_kind::no_access;
    case engine_cause::timed_out:
        return failure_kind::no_answer;
    case engine_cause::erase_refused:
        return failure_kind::erase;
    case engine_cause::write_refused:
        return failure_kind::write;
    case engine_cause::file_unreadable:
        return failure_kind::file;
    // A cause without a case of its own, file_refused among them, leaves the choice of words to
    // explainUpdateFailure().
    default:
        return std::nullopt;
    }
}

} // namespace

// Looks at the cause only and does not check whether the call succeeded, so it is meant for
// results already known to be failures.
FailureWords explainUpdateFailure(const engine_result& result) {
    if (const std::optional<failure_kind> kind = kindOf(result.cause))
        return wordsFor(*kind);
    // Kept outside the table, so its texts are translated in the QObject context instead of
    // FailureWords. The advice names another file rather than Try Again.
    if (result.cause == engine_cause::file_refused)
        return {QObject::tr("The TolvekStation PRO cannot take this file."),
                QObject::tr("Choose the firmware image made for it.")};
    // The fallback means the caller gets a headline and advice for a cause this code does not
    // know.
    return {QObject::tr("The update did not finish."),
            QObject::tr("Click Try Again. The details below say what the device answered.")};
}
