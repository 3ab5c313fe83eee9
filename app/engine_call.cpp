// SPDX-License-Identifier: MIT
#include "app/engine_call.h"

#include "app/engine_output.h"
#include "engine/entry.h"
#include "product/tolvekstation.h"

#include <QByteArray>

#include <vector>

namespace {

// Turns a list of strings into one engine call on a fresh local context. Clock, device match and
// sinks are set before the engine starts, the arguments become C strings, and the engine's return
// value goes back together with the outcome it left in the context. What the sinks point to must
// stay valid until the call returns.
void matchTolvekStation(engine_context& ctx) {
    ctx.match_vendor = TOLVEK_DFU_VENDOR;
    ctx.match_product = TOLVEK_DFU_PRODUCT;
}

void attachSinks(engine_context& ctx, const EngineSinks& sinks) {
    if (sinks.output)
        sinks.output->attach(ctx);
    ctx.progressCallback = sinks.progress;
    ctx.event_sink = sinks.events;
    ctx.event_user_data = sinks.eventData;
    ctx.to_streams = sinks.toStreams;
}

} // namespace

EngineCallResult callEngine(const QStringList& arguments, const QString& file,
                            const EngineSinks& sinks) {
    engine_context ctx;
    // The process's clock: the default context's, which tests replace with a simulated one.
    ctx.clock = default_engine_context().clock;
    matchTolvekStation(ctx);
    attachSinks(ctx, sinks);
    // The engine takes writable C strings; these buffers outlive the call.
    std::vector<QByteArray> buffers;
    // One allocation up front, so the buffers stay in place while argv collects pointers into
    // them.
    buffers.reserve(static_cast<size_t>(arguments.size()));
    std::vector<char*> argv;
    for (const QString& argument : arguments) {
        buffers.push_back(argument.toLocal8Bit());
        argv.push_back(buffers.back().data());
    }
    const QByteArray fileName = file.toLocal8Bit();
    // argv has no closing null pointer; its length goes along as the count.
    const int32_t returned = dfumain_on(ctx, static_cast<int32_t>(argv.size()), argv.data(),
                                        file.isEmpty() ? nullptr : fileName.constData());
    return {returned, ctx.outcome};
}
