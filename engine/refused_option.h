// SPDX-License-Identifier: MIT
#pragma once

#include <getopt.h>

// After getopt_long answered '?' with opterr off: writes the diagnostic that getopt itself would
// have written to standard error, word for word, so that it goes through the engine's writers.
void report_refused_option(int argc, char** argv, const char* short_options,
                           const option* long_options);
