// SPDX-License-Identifier: MIT
// The DfuSe option string of -s / --dfuse-address: address, length and modifiers, the rejected
// fields, and the reset at the start of every engine call.
#include "core/fatal.h"
#include "dfuse/option_string.h"
#include "engine/engine_context.h"
#include "support/capture.h"
#include "support/engine_call.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <sysexits.h>
#include <tuple>

namespace {

using flag = bool dfuse_option_settings::*;
// These are pointers to members, not values: a list such as {mass_erase, force} tells
// settings_with which fields to switch on.
constexpr flag force = &dfuse_option_settings::force;
constexpr flag leave = &dfuse_option_settings::leave;
constexpr flag unprotect = &dfuse_option_settings::unprotect;
constexpr flag mass_erase = &dfuse_option_settings::mass_erase;
constexpr flag will_reset = &dfuse_option_settings::will_reset;
constexpr flag fast = &dfuse_option_settings::fast;
constexpr flag reverse_erase = &dfuse_option_settings::reverse_erase;
constexpr flag verify = &dfuse_option_settings::verify;
constexpr flag skip_unchanged = &dfuse_option_settings::skip_unchanged;

// Turns the settings into a tuple, which has the comparison that EXPECT_EQ needs. A field that is
// not listed here takes no part in any comparison of this file, so a new setting has to be added.
auto fields(const dfuse_option_settings& s) {
    return std::make_tuple(s.address_present, s.address, s.length, s.force, s.leave, s.unprotect,
                           s.mass_erase, s.will_reset, s.fast, s.reverse_erase, s.verify,
                           s.skip_unchanged);
}

// Builds expected settings from the defaults. An address of 0 and no address differ:
// settings_with(0, 0) marks the address as present, while std::nullopt or {} leaves it absent with
// the value 0.
dfuse_option_settings settings_with(std::optional<uint32_t> address, uint32_t length,
                                    std::initializer_list<flag> flags = {}) {
    dfuse_option_settings settings;
    settings.address_present = address.has_value();
    settings.address = address.value_or(0);
    settings.length = length;
    for (const flag set : flags)
        settings.*set = true;
    return settings;
}

// How one parse ended. An empty status means that it returned normally, which keeps it apart from
// an exit with status 0.
struct parse_outcome {
    std::optional<int> status; // set when the call was ended
    std::string err;
};

// Runs the parser and turns an engine_exit into a value the tests can compare. The capture is
// declared outside the try block so that both ways out can still read the text.
parse_outcome parse(dfuse_context& ctx, const char* text) {
    const output_capture capture;
    try {
        parse_dfuse_option_string(ctx, text);
    } catch (const engine_exit& exit) {
        return {exit.result.status, capture.stderr_text()};
    }
    return {std::nullopt, capture.stderr_text()};
}

// An empty string still counts as an address, 0, whereas ":leave" has none. Empty fields are
// skipped, and of two lengths the later one wins, so "100:200" gives 200. Numbers follow C
// notation: 01000000000 is octal for 0x08000000 and :010 is 8. A repeated modifier has no further
// effect.
TEST(OptionString, AcceptedStringsSetTheirFieldsOnly) {
    struct case_row {
        const char* text;
        dfuse_option_settings expected;
    };
    constexpr uint32_t flash = 0x08000000;
    const case_row cases[] = {
        {"0x08000000:492000:reverse-erase", settings_with(flash, 492000, {reverse_erase})},
        {"0x08000000:492000:mass-erase:force", settings_with(flash, 492000, {mass_erase, force})},
        {"0x08000000:mass-erase", settings_with(flash, 0, {mass_erase})},
        {"0x08000000", settings_with(flash, 0)},
        {":leave", settings_with(std::nullopt, 0, {leave})},
        {"", settings_with(0, 0)},
        {"0x08000000::force:", settings_with(flash, 0, {force})},
        {"0x08000000:force:force", settings_with(flash, 0, {force})},
        {"0x08000000:reverse-erase:fast:will-reset:mass-erase:unprotect:leave:force",
         settings_with(flash, 0,
                       {force, leave, unprotect, mass_erase, will_reset, fast, reverse_erase})},
        {"0x08000000:492000:reverse-erase:verify:skip-unchanged",
         settings_with(flash, 492000, {reverse_erase, verify, skip_unchanged})},
        {"134217728", settings_with(flash, 0)},
        {"01000000000", settings_with(flash, 0)},
        {"0X08000000", settings_with(flash, 0)},
        {" \t+0x08000000", settings_with(flash, 0)},
        {"0x08000000:100:200", settings_with(flash, 200)},
        {"::0x400", settings_with(std::nullopt, 0x400)},
        {":010", settings_with(std::nullopt, 8)},
        // Only the low 32 bits of the conversion are kept.
        {"0x108000000", settings_with(flash, 0)},
        {"0x0:0x100000010", settings_with(0, 0x10)},
        {"-1", settings_with(0xffffffff, 0)},
        {"99999999999999999999999", settings_with(0xffffffff, 0)},
    };
    for (const case_row& row : cases) {
        // A new context for each row keeps the settings of one string from leaking into the next.
        dfuse_context ctx;
        const parse_outcome outcome = parse(ctx, row.text);
        EXPECT_EQ(outcome.status, std::nullopt) << row.text;
        EXPECT_EQ(outcome.err, "") << row.text;
        // Comparing all the fields also proves that a string sets nothing beyond what it names.
        EXPECT_EQ(fields(ctx.dfuse_settings), fields(row.expected)) << row.text;
    }
}

// The message quotes the string from the bad field to its end, and fields before it keep their
// effect: in "0x08000000:force:300:bogus:leave" the force flag and length 300 are stored, the
// message shows "bogus:leave", and leave is never set. A bad address leaves the settings without
// any address. A number with trailing letters, such as 12ab, is not taken as a length but reported
// as a modifier.
TEST(OptionString, BadFieldsEndTheCallWithUsageStatus) {
    struct case_row {
        const char* text;
        const char* err;
        dfuse_option_settings stored; // what was parsed before the bad field stays
    };
    constexpr uint32_t flash = 0x08000000;
    const case_row cases[] = {
        {"0x0800000g:force", "Invalid dfuse address: 0x0800000g:force\n", settings_with({}, 0)},
        {"0x:force", "Invalid dfuse address: 0x:force\n", settings_with({}, 0)},
        {" ", "Invalid dfuse address:  \n", settings_with({}, 0)},
        {"0x08000000 :force", "Invalid dfuse address: 0x08000000 :force\n", settings_with({}, 0)},
        {"0x08000000:12ab:force", "Invalid dfuse modifier: 12ab:force\n", settings_with(flash, 0)},
        {"0x08000000:forcex", "Invalid dfuse modifier: forcex\n", settings_with(flash, 0)},
        {"0x08000000:Force", "Invalid dfuse modifier: Force\n", settings_with(flash, 0)},
        {"0x08000000:force:300:bogus:leave", "Invalid dfuse modifier: bogus:leave\n",
         settings_with(flash, 300, {force})},
        {"0x08000000:-", "Invalid dfuse modifier: -\n", settings_with(flash, 0)},
        // A field that is only the beginning of a keyword is no keyword.
        {"0x08000000:f", "Invalid dfuse modifier: f\n", settings_with(flash, 0)},
        {"0x08000000:fa", "Invalid dfuse modifier: fa\n", settings_with(flash, 0)},
        {"0x08000000:mass:force", "Invalid dfuse modifier: mass:force\n", settings_with(flash, 0)},
        {"0x08000000:rev", "Invalid dfuse modifier: rev\n", settings_with(flash, 0)},
        {"0x08000000:reverse-eras", "Invalid dfuse modifier: reverse-eras\n",
         settings_with(flash, 0)},
    };
    for (const case_row& row : cases) {
        dfuse_context ctx;
        const parse_outcome outcome = parse(ctx, row.text);
        EXPECT_EQ(outcome.status, EX_USAGE) << row.text;
        EXPECT_EQ(outcome.err, row.err) << row.text;
        EXPECT_EQ(fields(ctx.dfuse_settings), fields(row.stored)) << row.text;
    }
}

// The string is parsed twice into one context, so the second pass starts from settings that are
// already filled. It must neither fail nor alter a value.
TEST(OptionString, ASecondParseOfTheSameStringChangesNothing) {
    const char* const text = "0x08000000:492000:leave:force";
    dfuse_context ctx;
    parse_dfuse_option_string(ctx, text);
    const auto first = fields(ctx.dfuse_settings);
    parse_dfuse_option_string(ctx, text);
    EXPECT_EQ(fields(ctx.dfuse_settings), first);
}

// The default context is shared between engine calls, so settings could survive from one call to
// the next. The first parse fills it on purpose with values that the following engine call has to
// clear.
TEST(OptionString, EveryEngineCallStartsWithTheDefaults) {
    engine_context& ctx = default_engine_context();
    parse_dfuse_option_string(ctx, "0x08000000:492000:mass-erase:force");

    // -h ends the call right after its options, before any USB access.
    ASSERT_EQ(call_engine({"-s", "0x08000000:492000:reverse-erase", "-h"}).result, 0);
    // Nothing is left of the earlier mass-erase and force, and the fields show nothing of the -s
    // string of the call that -h ended.
    EXPECT_EQ(fields(ctx.dfuse_settings), fields(dfuse_option_settings{}));

    // Parsing directly into the cleared context must give reverse_erase alone; a leftover
    // mass_erase or force would show here.
    parse_dfuse_option_string(ctx, "0x08000000:492000:reverse-erase");
    EXPECT_EQ(fields(ctx.dfuse_settings),
              fields(settings_with(0x08000000, 492000, {reverse_erase})));
}

} // namespace
