// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

// What this engine call has written to the device: erasing a page that holds any of it would
// lose data that the call already reported as written. None of these functions can fail.

struct written_range {
    uint64_t begin;
    uint64_t end;
};

struct memory_record {
    // Consecutive chunks extend the range before them, so an element adds one range, not one per
    // chunk.
    std::vector<written_range> written;
    // The elements this call is going to write, noted before any of them is written.
    std::vector<written_range> planned;
};

// Adds `length` bytes from `address` to the record.
void note_written_memory(memory_record& record, uint32_t address, uint32_t length);

// True when any byte from `address` up to, but not including, `end` has been written.
bool holds_written_memory(const memory_record& record, uint32_t address, uint64_t end);

// Adds an element that this call is going to write, before any of them is written.
void note_planned_memory(memory_record& record, uint32_t address, uint32_t length);

// True when any byte from `begin` up to `end` belongs to a planned element other than the one of
// `length` bytes at `address`.
bool holds_other_planned_memory(const memory_record& record, uint64_t begin, uint64_t end,
                                uint32_t address, uint32_t length);
