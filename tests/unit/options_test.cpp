// SPDX-License-Identifier: MIT
// How the options set the match settings of the default context, which dfumain runs on. A
// trailing -h ends each call right after the options are parsed, before any USB access.
#include "engine/entry.h"
#include "support/capture.h"
#include "support/engine_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the engine with short option lists and checks what they leave in the match settings.
// parse_only appends the stopping option and requires a result of 0, then the tests read the
// fields through default_engine_context(). That context outlives a call, so settings carry over
// from one call to the next within a test. Expectations such as a vendor of -1 or a verbosity of 1
// need the context to be at its defaults when the test begins.
void parse_only(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = options;
    arguments.push_back("-h");
    // A failed assertion returns from this helper only; the calling test still goes on to its own
    // checks.
    ASSERT_EQ(call_engine(arguments).result, 0);
}

TEST(Options, DeviceIdsFollowTheirRules) {
    engine_context& ctx = default_engine_context();
    constexpr int32_t any = -1, none = MATCH_NONE;
    struct case_row {
        const char* text;
        int32_t vendor, product, vendor_dfu, product_dfu;
    };
    // IDs are hexadecimal with or without 0x. Without a comma the DFU pair is any; after a comma,
    // an empty DFU half or ID takes the runtime value, so "1234,:5678" gives 0x1234 for both
    // vendors. Text without hex digits means any, and a value too large for the field becomes
    // INT32_MAX.
    const case_row cases[] = {
        {"0483:df11", 0x0483, 0xdf11, any, any},
        {"0483", 0x0483, any, any, any},
        {"0483:df11,0483:df12", 0x0483, 0xdf11, 0x0483, 0xdf12},
        {"0483:df11,", 0x0483, 0xdf11, 0x0483, 0xdf11},
        {",0483:df11", none, none, 0x0483, 0xdf11},
        {"*:-", any, none, any, any},
        {"0x0483:0XDF11", 0x0483, 0xdf11, any, any},
        {"1234,:5678", 0x1234, any, 0x1234, 0x5678},
        {"zz:12", any, 0x12, any, any},
        {"1:2,-:*", 1, 2, none, any},
        {"fffffffffff:1", INT32_MAX, 1, any, any},
    };
    for (const case_row& row : cases) {
        // The value 7 matches no expected result, so a field that the option fails to write shows
        // up, even where any is expected.
        ctx.match_vendor = ctx.match_product = ctx.match_vendor_dfu = ctx.match_product_dfu = 7;
        parse_only({"-d", row.text});
        EXPECT_EQ(ctx.match_vendor, row.vendor) << row.text;
        EXPECT_EQ(ctx.match_product, row.product) << row.text;
        EXPECT_EQ(ctx.match_vendor_dfu, row.vendor_dfu) << row.text;
        EXPECT_EQ(ctx.match_product_dfu, row.product_dfu) << row.text;
    }
}

TEST(Options, SerialSplitsAtTheFirstComma) {
    const engine_context& ctx = default_engine_context();
    struct case_row {
        const char* text;
        std::optional<std::string> serial, serial_dfu;
    };
    // Without a comma the text fills both serials. With one, an empty side clears its filter, and
    // later commas belong to the DFU serial.
    const case_row cases[] = {
        {"abc", "abc", "abc"},
        {",abc", std::nullopt, "abc"},
        {"abc,", "abc", std::nullopt},
        {"a,b,c", "a", "b,c"},
    };
    for (const case_row& row : cases) {
        parse_only({"-S", row.text});
        EXPECT_EQ(ctx.match_serial, row.serial) << row.text;
        EXPECT_EQ(ctx.match_serial_dfu, row.serial_dfu) << row.text;
    }
}

TEST(Options, AltsettingIsANumberOrAName) {
    const engine_context& ctx = default_engine_context();
    parse_only({"-a", "0x2"});
    EXPECT_EQ(ctx.match_iface_alt_index, 2);
    EXPECT_FALSE(ctx.match_iface_alt_name);

    parse_only({"--alt", "2x"});
    // "2x" is not a number to its end, so it becomes a name and the index goes back to -1.
    EXPECT_EQ(ctx.match_iface_alt_index, -1);
    EXPECT_EQ(ctx.match_iface_alt_name, "2x");

    // A number leaves an earlier name filter in force.
    parse_only({"--altsetting=010"});
    // The leading zero makes 010 octal, hence 8.
    EXPECT_EQ(ctx.match_iface_alt_index, 8);
    EXPECT_EQ(ctx.match_iface_alt_name, "2x");
}

TEST(Options, NumbersTakeBasePrefixes) {
    const engine_context& ctx = default_engine_context();
    // Unlike the altsetting, these options have no name form: "12abc" yields its leading 12, and
    // "abc" below yields 0.
    parse_only({"--cfg", "0x3", "--intf", "010", "-n", "12abc"});
    EXPECT_EQ(ctx.match_config_index, 3);
    EXPECT_EQ(ctx.match_iface_index, 8);
    EXPECT_EQ(ctx.match_devnum, 12);
    parse_only({"--devnum", "abc"});
    EXPECT_EQ(ctx.match_devnum, 0);
}

TEST(Options, NumbersAtTheEdgesOfTheirRangesAreTaken) {
    const engine_context& ctx = default_engine_context();
    // 0377 is 3*64 + 7*8 + 7 = 255, and 0x7fffffff is 2147483647. The values of -t, -Z and -E are
    // checked only through the call's result.
    parse_only({"-a", "255", "--cfg", "0xff", "--intf", "0377", "-n", "255", "-t", "2147483647",
                "-Z", "0x7fffffff", "-E", "2147483647"});
    EXPECT_EQ(ctx.match_iface_alt_index, 255);
    EXPECT_EQ(ctx.match_config_index, 255);
    EXPECT_EQ(ctx.match_iface_index, 255);
    EXPECT_EQ(ctx.match_devnum, 255);

    parse_only(
        {"-a", "0", "--cfg", "0", "--intf", "0", "-n", "0", "-t", "0", "-Z", "0", "-E", "0"});
    EXPECT_EQ(ctx.match_iface_alt_index, 0);
    EXPECT_EQ(ctx.match_config_index, 0) << "turned into any only after the options";
    EXPECT_EQ(ctx.match_iface_index, 0);
    EXPECT_EQ(ctx.match_devnum, 0);
}

TEST(Options, TextSettingsKeepTheirOwnCopy) {
    const engine_context& ctx = default_engine_context();
    {
        std::string path = "1-1.2";
        std::vector<std::string> arguments = {"zimflash", "-p", path,    "-S",
                                              "serial",   "-a", "flash", "-h"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        const output_capture quiet_streams;
        // Called directly, not through call_engine, so that the test owns the argument buffers and
        // can spoil them afterwards.
        ASSERT_EQ(dfumain(static_cast<int32_t>(argv.size()), argv.data()), 0);
        // Same-length overwriting makes a setting that still points into argv read as X's; the end
        // of the block then destroys the strings.
        for (std::string& argument : arguments)
            argument.assign(argument.size(), 'X');
    }
    EXPECT_EQ(ctx.match_path, "1-1.2");
    EXPECT_EQ(ctx.match_serial, "serial");
    EXPECT_EQ(ctx.match_iface_alt_name, "flash");
}

TEST(Options, OptionsBeforeHelpTakeEffectAndLaterOnesDoNot) {
    const engine_context& ctx = default_engine_context();
    ASSERT_EQ(call_engine({"-v", "-q", "-h", "-v", "-d", "1:2"}).result, 0);
    // Only the -v before -h counts, and the -d after it leaves the vendor at -1.
    EXPECT_EQ(ctx.verbose, 1);
    EXPECT_TRUE(ctx.quiet);
    EXPECT_EQ(ctx.match_vendor, -1);
}

TEST(Options, TheScannerRestartsAtEveryCall) {
    const engine_context& ctx = default_engine_context();
    // A call that stops in the middle of its options must not leave the next one half-scanned.
    ASSERT_EQ(call_engine({"-h", "-d", "1:2"}).result, 0);
    ASSERT_EQ(call_engine({"-d", "3:4", "-h"}).result, 0);
    EXPECT_EQ(ctx.match_vendor, 3);
    EXPECT_EQ(ctx.match_product, 4);
    ASSERT_EQ(call_engine({"-vv", "-h"}).result, 0);
    ASSERT_EQ(call_engine({"-v", "-h"}).result, 0);
    // Verbosity adds up across calls: 2 from -vv and 1 from -v.
    EXPECT_EQ(ctx.verbose, 3);
}

} // namespace
