// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct engine_call_output {
    int32_t result;
    std::string out;
    std::string err;
};

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One in-process engine call with "zimflash" as argument 0, capturing both output streams.
engine_call_output call_engine(std::vector<std::string> arguments, const char* file = nullptr);
