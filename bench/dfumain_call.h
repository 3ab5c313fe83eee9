// SPDX-License-Identifier: MIT
#pragma once

// One engine call on constant texts: the engine takes a writable vector but only reads it.
#include "engine/entry.h"

#include <cstdint>
#include <vector>

inline int32_t call_dfumain(std::vector<const char*> arguments) {
    std::vector<char*> argv;
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
    return dfumain(static_cast<int32_t>(argv.size()), argv.data());
}
