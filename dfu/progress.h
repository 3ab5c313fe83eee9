// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The description is valid only during the call.
using progress_callback_fn = void (*)(const char* description, uint64_t current, uint64_t total);

// The installed callback; null while none is installed.
extern progress_callback_fn progressCallback;

// Replaces the installed callback; null switches callback reporting off.
void register_progress_callback(progress_callback_fn callback);

// Prints the console bar and calls the installed callback, both at most once per wall-clock
// second and change of bar position.
void dfu_progress_bar(const char* description, uint64_t current, uint64_t maximum);
