// SPDX-License-Identifier: MIT
#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/startup.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    answerHelpOrVersion(argc, argv);
    if (const std::optional<BatchOptions> batch = batchOptionsOf(argc, argv)) {
        nameApplication();
        // No window and no display: an application without a GUI.
        const QCoreApplication application(argc, argv);
        return runBatch(*batch, stdout);
    }
    return runUpdater(argc, argv);
}
