// SPDX-License-Identifier: MIT
// The message sink: what an engine call writes reaches it piece by piece, with the stream it went
// to, and still reaches that stream.
#include "core/context.h"
#include "engine/entry.h"
#include "sim/bus.h"
#include "sim/dfuse_device.h"
#include "support/engine_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the engine against one simulated device and compares what a registered sink receives with
// the output text that call_engine returns. The recorder must exist before the call, since it
// registers itself on construction, and take() empties it, so a later call's pieces are counted
// alone. A single sink is registered at a time, and the last test depends on that.
struct message {
    engine_stream stream;
    std::string text;
};

// Installed as the engine's sink while it lives.
class message_recorder {
  public:
    // The engine gets this object's address as the user pointer, so the recorder must stay where
    // it is until its destructor runs.
    message_recorder() { register_message_sink(&message_recorder::receive, this); }
    // Clears the registration instead of restoring an earlier one: when a nested recorder ends,
    // the outer one stays deaf.
    ~message_recorder() { register_message_sink(nullptr, nullptr); }
    // A copy would not be registered itself, yet its destructor would unregister the original.
    message_recorder(const message_recorder&) = delete;
    message_recorder& operator=(const message_recorder&) = delete;

    std::vector<message> take() { return std::move(messages_); }

  private:
    // Static, because the sink is a plain function with a user pointer. Storing the text as a
    // std::string copies it, so later checks don't depend on the engine's buffer.
    static void receive(engine_stream stream, const char* text, void* self) {
        static_cast<message_recorder*>(self)->messages_.push_back({stream, text});
    }

    std::vector<message> messages_;
};

// Keeps arrival order within one stream and drops the interleaving, so the result compares
// directly with that stream's captured text.
std::string joined(const std::vector<message>& messages, engine_stream stream) {
    std::string text;
    for (const message& m : messages)
        if (m.stream == stream)
            text += m.text;
    return text;
}

class EngineMessages : public ::testing::Test {
  protected:
    sim::bus bus;

    void SetUp() override { bus.plug<sim::dfuse_device>("1-1", sim::tolvekstation()); }
};

TEST_F(EngineMessages, ASinkSeesEachPieceWithItsStreamAndTheStreamsStillGetIt) {
    const std::string refusal =
        "The argument of --transfer-size must lie between 0 and 2147483647\n\n";
    const std::string found = "Found DFU: [0483:df11] ver=2200, devnum=2, cfg=1, intf=0, ";
    message_recorder recorder;

    const engine_call_output refused = call_engine({"-l", "-t", "-1"});
    const std::vector<message> of_refused = recorder.take();
    // An assertion that stops the test, because indexing an empty list below would be undefined.
    ASSERT_EQ(of_refused.size(), 1u);
    EXPECT_EQ(of_refused[0].stream, engine_stream::err);
    EXPECT_EQ(of_refused[0].text, refusal);
    EXPECT_EQ(refused.err, refusal);
    EXPECT_EQ(refused.out, "");

    const engine_call_output unknown = call_engine({"-l", "--frobnicate"});
    const std::vector<message> of_unknown = recorder.take();
    ASSERT_EQ(of_unknown.size(), 2u) << "the diagnostic, then the usage text";
    EXPECT_EQ(of_unknown[0].stream, engine_stream::err);
    EXPECT_EQ(of_unknown[0].text, "zimflash: unrecognized option '--frobnicate'\n");
    EXPECT_EQ(joined(of_unknown, engine_stream::err), unknown.err);

    const engine_call_output listed = call_engine({"-d", "0483:df11", "-l"});
    const std::vector<message> of_listing = recorder.take();
    ASSERT_EQ(of_listing.size(), 3u);
    for (const message& line : of_listing) {
        EXPECT_EQ(line.stream, engine_stream::out);
        // Searching backwards from position 0 can match only there, so 0 means the line starts
        // with the prefix.
        EXPECT_EQ(line.text.rfind(found, 0), 0u) << line.text;
    }
    EXPECT_EQ(joined(of_listing, engine_stream::out), listed.out);
    EXPECT_EQ(listed.err, "");
}

// The usage text is longer than any other message; with -v, both streams take turns in one call.
TEST_F(EngineMessages, LongTextsAndBothStreamsArriveWhole) {
    message_recorder recorder;

    const engine_call_output result = call_engine({"-v", "-d", "0483:df11"});

    const std::vector<message> messages = recorder.take();
    EXPECT_EQ(messages.front().stream, engine_stream::out);
    EXPECT_EQ(messages.back().stream, engine_stream::err);
    EXPECT_EQ(joined(messages, engine_stream::out), result.out);
    EXPECT_EQ(joined(messages, engine_stream::err), result.err);
    // Measures the last piece, not the joined text, so a usage text split into chunks would fail
    // here.
    EXPECT_GT(messages.back().text.size(), 1500u) << "the usage text in one piece";
}

TEST_F(EngineMessages, AReplacedOrRemovedSinkHearsNothingMore) {
    message_recorder first;
    {
        // Registering the second recorder displaces the first, which is still alive.
        message_recorder second;
        const engine_call_output version = call_engine({"-V"});
        EXPECT_TRUE(first.take().empty());
        EXPECT_EQ(joined(second.take(), engine_stream::out), version.out);
    }
    // The inner recorder's destructor has left no sink at all, so this text goes to the stream
    // alone.
    const engine_call_output version = call_engine({"-V"});
    EXPECT_TRUE(first.take().empty());
    EXPECT_NE(version.out, "") << "the stream still gets the text";
}

} // namespace
