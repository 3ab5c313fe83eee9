// SPDX-License-Identifier: MIT
#pragma once

#include "app/batch_options.h"

#include <optional>

class QCoreApplication;

// The updater's own options: Qt's usual --help (-h, --help-all) and --version (-v), and those of
// a batch run without a window (--batch FILE and its companions).

// Answers --help and --version on standard output and ends the process with status 0, before any
// window or display is needed. Returns when the command line asks for neither.
void answerHelpOrVersion(int argc, char** argv);

// The batch run the command line asks for with --batch, or none. Ends the process with the reason
// and status 1 when its options are wrong, or when a batch option comes without --batch.
std::optional<BatchOptions> batchOptionsOf(int argc, char** argv);

// Ends the process with the usual message and status 1 on an option that neither Qt, which has
// taken its own from the application's arguments by now, nor the updater knows; answers the
// updater's options as Qt's parser does.
void refuseUnknownOptions(const QCoreApplication& application);
