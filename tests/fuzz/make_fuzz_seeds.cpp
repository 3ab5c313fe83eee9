// SPDX-License-Identifier: MIT
// Writes the seed corpus of one fuzz target into a directory, one file per seed.
#include "fuzz/fuzz_seeds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: make_fuzz_seeds <target> <directory>\n");
        return 64;
    }
    const std::string target(argv[1]);
    const std::filesystem::path directory(argv[2]);
    std::filesystem::create_directories(directory);
    for (const fuzz_seed& seed : fuzz_seeds_of(target)) {
        std::ofstream out(directory / seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()),
                  static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "Cannot write seed %s of %s\n", seed.name.c_str(), target.c_str());
            return 74;
        }
    }
    return 0;
}
