// SPDX-License-Identifier: MIT
#pragma once

// The seed inputs of every fuzz target: small, well-formed examples of what each target reads, so
// that the fuzzer starts from the shapes real devices and files have.
#include <cstdint>
#include <string>
#include <vector>

struct fuzz_seed {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The seeds of one target; none for an unknown name.
std::vector<fuzz_seed> fuzz_seeds_of(const std::string& target);
