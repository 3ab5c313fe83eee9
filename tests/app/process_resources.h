// SPDX-License-Identifier: MIT
#pragma once

// What this process holds, read from /proc and from the allocator, so that a test can see what an
// update leaves behind.
#include <cstdint>
#include <map>
#include <set>
#include <string>

// Each open file descriptor and what it refers to ("socket:[1234]", a path, ...): a descriptor
// closed and another opened under the same number differ.
std::map<int, std::string> open_descriptors();
// The ids of this process's threads.
std::set<int> thread_ids();
// Whether a thread of this name runs; Qt names the threads it starts "QThread" unless told.
bool thread_runs(const std::string& name);
// Bytes the program has allocated on the heap and not freed: AddressSanitizer's own count when it
// replaces the allocator, glibc's otherwise.
uint64_t heap_bytes_in_use();
// The resident set size in KiB, as /proc/self/status gives it.
uint64_t resident_kib();

// What is in `now` and was not in `before`, for messages that name them.
std::string opened_since(const std::map<int, std::string>& before,
                         const std::map<int, std::string>& now);
std::string started_since(const std::set<int>& before, const std::set<int>& now);
