// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

struct program_result {
    int status;
    std::string out;
    std::string err;
};

// Runs a program with the given arguments (argument 0 included), no standard input, and
// collects its exit status and both output streams.
program_result run_program(const std::vector<std::string>& arguments);

// The zimflash program under test, as the build names it.
std::string zimflash_program();
