// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"

#include <QString>

#include <mutex>
#include <string>

// Keeps what the engine writes while the application runs it: the command line's streams still
// get every message, and the application gets the text of a call for its log and its last error
// for the window. It is the message sink of every engine call the updater makes; the engine may
// write from the update's worker thread while the GUI thread is about to read.
class EngineOutput {
  public:
    struct Capture {
        QString text; // both streams, in the order written
        // The last lines written to standard error with no standard output after them (the
        // engine's messages about the failure that ended the call), or empty.
        QString lastError;
    };

    EngineOutput() = default;
    EngineOutput(const EngineOutput&) = delete;
    EngineOutput& operator=(const EngineOutput&) = delete;

    // Makes this the call's message sink; the object must outlive the call.
    void attach(core_context& ctx);
    // Forgets what was kept and keeps what comes next.
    void begin();
    Capture take();

  private:
    static void receive(engine_stream stream, const char* text, void* self);

    std::mutex m_mutex;
    std::string m_text;
    std::string m_errors;
    bool m_errorsEnded = false;
};
