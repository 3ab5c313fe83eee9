// SPDX-License-Identifier: MIT
// Runs one fuzz target's seeds and every input that once found a fault in it, as ordinary test
// cases: a fault that comes back fails the test suite, not only a fuzzing run.
#include "fuzz/fuzz_seeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A failing case names its input, not its bytes.
void PrintTo(const fuzz_seed& seed, std::ostream* out) {
    *out << seed.name;
}

namespace {

std::vector<fuzz_seed> kept_inputs() {
    std::vector<fuzz_seed> inputs = fuzz_seeds_of(FUZZ_TARGET_NAME);
    const std::filesystem::path directory(FUZZ_REGRESSION_DIRECTORY);
    if (!std::filesystem::is_directory(directory))
        return inputs;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        inputs.push_back({"regression_" + file.filename().string(),
                          {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    return inputs;
}

class fuzz_regression : public ::testing::TestWithParam<fuzz_seed> {};

TEST_P(fuzz_regression, runs_through) {
    const std::vector<uint8_t>& bytes = GetParam().bytes;
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(kept, fuzz_regression, ::testing::ValuesIn(kept_inputs()),
                         [](const ::testing::TestParamInfo<fuzz_seed>& info) {
                             return info.param.name;
                         });

} // namespace
