// SPDX-License-Identifier: MIT
#include "engine/entry.h"

// Hands the command line to dfumain and exits with the value it returns.
int main(int argc, char** argv) {
    return dfumain(argc, argv);
}
