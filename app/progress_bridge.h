// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

class DFUUpdater;

// The controller that engine progress reports go to; set once at start-up.
extern DFUUpdater* gDfuUpdaterInstance;

// The engine's progress callback: posts the report to the controller's progressUpdated on the
// GUI thread as (description, percentage, bytes done). Safe to call from any thread.
void dfu_progress_callback(const char* description, uint64_t current, uint64_t total);

// The read-back's uploads: posted on the GUI thread to the progress line of the whole update only,
// since the window's bar and text stay with the update's own last report. Safe from any thread.
void dfu_read_back_progress_callback(const char* description, uint64_t current, uint64_t total);
