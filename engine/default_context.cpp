// SPDX-License-Identifier: MIT
#include "engine/engine_context.h"

engine_context& default_engine_context() {
    // Constructed on first use; C++ makes that initialisation happen once even when threads race.
    static engine_context context;
    return context;
}
