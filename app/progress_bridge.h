// SPDX-License-Identifier: MIT
#pragma once

#include "core/progress_event.h"

#include <cstdint>

class DFUUpdater;

// The controller that engine progress reports go to; set once at start-up.
extern DFUUpdater* gDfuUpdaterInstance;

// The engine's progress callback: posts the report to the controller's progressUpdated on the
// GUI thread as (description, percentage, bytes done). Safe to call from any thread.
void dfu_progress_callback(const char* description, uint64_t current, uint64_t total);

// An engine call's event sink: posts each progress event to the UpdateProgress `progress` (the
// progress line of the whole update) on the GUI thread. Safe to call from any thread.
void postProgressEvent(const progress_event& event, void* progress);
