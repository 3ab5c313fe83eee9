// SPDX-License-Identifier: MIT
#include "app/command_line.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    answerHelpOrVersion(argc, argv);
    return runUpdater(argc, argv);
}
