// SPDX-License-Identifier: MIT
#pragma once

#include "core/outcome.h"

#include <QString>

// A failed update in words for people: what happened, and what to do next.
struct FailureWords {
    QString headline;
    QString advice;
};

// From the engine's typed result: its cause, else its status.
FailureWords explainUpdateFailure(const engine_result& result);
