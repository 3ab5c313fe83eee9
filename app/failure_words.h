// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// A failed update in words for people: what happened, and what to do next.
struct FailureWords {
    QString headline;
    QString advice;
};

// From the engine's result and its messages about the failure.
FailureWords explainUpdateFailure(int result, const QString& engineMessages);

// The engine's messages without its note that a raw image has no DFU suffix: every raw image draws
// it, so it never explains a failure.
QString withoutSuffixNote(const QString& engineMessages);
