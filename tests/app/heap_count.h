// SPDX-License-Identifier: MIT
#pragma once

// The bytes this program holds on the heap, counted as it allocates and frees them, whatever the
// allocator keeps in its caches and arenas: a count that glibc's settings (GLIBC_TUNABLES) do not
// change. Linking heap_count.cpp into a program replaces malloc and its kin with ones that count
// and pass on to glibc's; under AddressSanitizer, which replaces them itself, its own count is
// taken (process_resources.h, which such a program links too).
#include <cstdint>

uint64_t live_heap_bytes();
