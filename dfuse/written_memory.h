// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What this engine call has written to the device: erasing a page that holds any of it would
// lose data that the call already reported as written. None of these functions can fail.

// Adds `length` bytes from `address` to the record.
void note_written_memory(uint32_t address, uint32_t length);

// True when any byte from `address` up to, but not including, `end` has been written.
bool holds_written_memory(uint32_t address, uint64_t end);

// Adds an element that this call is going to write, before any of them is written.
void note_planned_memory(uint32_t address, uint32_t length);

// True when any byte from `begin` up to `end` belongs to a planned element other than the one of
// `length` bytes at `address`.
bool holds_other_planned_memory(uint64_t begin, uint64_t end, uint32_t address, uint32_t length);

// Empties the record, planned elements included; the entry calls it at the start of every call.
void forget_written_memory();
