// SPDX-License-Identifier: MIT
#pragma once

#include "core/context.h"
#include "engine/call_outcome.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>

class EngineOutput;

// Where one engine call of the updater sends what it reports; null sends nothing there.
struct EngineSinks {
    EngineOutput* output = nullptr;
    progress_callback_fn progress = nullptr;
    progress_event_sink events = nullptr;
    void* eventData = nullptr;
    // Whether the process's standard streams get the engine's text too, as the command line's
    // do; off for calls that run beside others.
    bool toStreams = true;
};

struct EngineCallResult {
    int32_t returned = 0; // as dfumain returns it
    engine_call_outcome outcome;
};

// Runs one engine call with the argument vector (and `file` as the download's file, unless empty)
// on a context of its own: no call depends on what an earlier one left. The context starts
// matching the TolvekStation's boot loader, as a poll's "-d 0483:df11" would leave it, and runs
// on the process's clock (the default context's).
EngineCallResult callEngine(const QStringList& arguments, const QString& file = QString(),
                            const EngineSinks& sinks = {});

// Carried by queued signals from an engine call's thread.
Q_DECLARE_METATYPE(engine_result)
