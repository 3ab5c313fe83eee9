// SPDX-License-Identifier: MIT
#pragma once

#include "core/clock.h"
#include "core/outcome.h"
#include "core/progress_event.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

// Standard output, standard error, and standard error for a warning that neither ends nor explains
// a failure, so that a sink can tell the two apart.
enum class engine_stream : uint8_t { out, err, warning };

// Receives every piece of text the engine writes, right after it went to its stream; called on
// the thread that runs the call. The text is valid only during the call.
using engine_message_sink = void (*)(engine_stream stream, const char* text, void* user_data);

// The description is valid only during the call.
using progress_callback_fn = void (*)(const char* description, uint64_t current, uint64_t total);

using progress_event_sink = void (*)(const progress_event& event, void* user_data);

// An ID that no device can match.
constexpr int32_t MATCH_NONE = 0x10000;

// What every layer of an engine call reads and changes that knows nothing of USB: the match
// settings, the output and its sinks, the clock. Each layer above extends it with its own part;
// the engine's whole context is passed down as a library passes its own, and two contexts never
// share anything, so two calls may run at once on two threads.
struct core_context {
    // Match settings. Each option overwrites only its own fields, so a call on a context inherits
    // whatever earlier calls on it left.
    int32_t match_vendor = -1;
    int32_t match_product = -1;
    int32_t match_vendor_dfu = -1;
    int32_t match_product_dfu = -1;
    int32_t match_config_index = -1;
    int32_t match_iface_index = -1;
    int32_t match_iface_alt_index = -1;
    std::optional<std::string> match_iface_alt_name;
    std::optional<std::string> match_serial;
    std::optional<std::string> match_serial_dfu;
    std::optional<std::string> match_path;
    int32_t match_devnum = -1;

    int32_t verbose = 0;
    bool quiet = false;

    // The process's standard streams get the text as well as the sink. A call among several that
    // run at once turns this off: their texts would interleave there.
    bool to_streams = true;
    engine_message_sink message_sink = nullptr;
    void* message_user_data = nullptr;
    progress_callback_fn progressCallback = nullptr;
    progress_event_sink event_sink = nullptr;
    void* event_user_data = nullptr;

    engine_clock clock = system_engine_clock();

    // The console bar's last shown position and second; kept from call to call on purpose, so a
    // new transfer that starts in the same second at the same position stays quiet.
    uint64_t bar_position = std::numeric_limits<uint64_t>::max();
    int64_t bar_second = 0;

    // The first USB failure of the call that names a cause (device left, timed out, no access):
    // the bus explains a failure better than what the engine concluded from it.
    engine_cause usb_failure = engine_cause::none;
};
