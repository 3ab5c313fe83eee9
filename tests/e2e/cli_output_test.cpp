// SPDX-License-Identifier: MIT
// What the zimflash program prints, and the status it exits with, for the calls that end before
// any USB access: compared byte for byte.
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs zimflash with argument lists that end early and compares the exit status and the captured
// output with fixed text. Each test passes its options to zimflash(), which puts the program's
// path in front, hands the list to run_program and returns the result. The usage text is kept
// once, in USAGE_LINES, and usage_text() joins it for the help, missing-mode and option-parser
// tests, so a change of wording is made in one place. The table-driven tests label their checks
// with the row's text. No test changes shared state, so they can run in any order.
const char* const USAGE_LINES[] = {
    "Usage: zimflash [options] ...",
    "  -h --help\t\t\tPrint this help message",
    "  -V --version\t\t\tPrint the version number",
    "  -v --verbose\t\t\tPrint verbose debug statements",
    "  -l --list\t\t\tList currently attached DFU capable devices",
    "  -L --leave\t\t\tLeave DFU mode without flashing and run program at address",
    "  -e --detach\t\t\tDetach currently attached DFU capable devices",
    "  -E --detach-delay seconds\tTime to wait before reopening a device after detach",
    "  -d --device <vendor>:<product>[,<vendor_dfu>:<product_dfu>]",
    "\t\t\t\tSpecify Vendor/Product ID(s) of DFU device",
    "  -n --devnum <dnum>\t\tMatch given device number (devnum from --list)",
    "  -p --path <bus-port. ... .port>\tSpecify path to DFU device",
    "  -c --cfg <config_nr>\t\tSpecify the Configuration of DFU device",
    "  -i --intf <intf_nr>\t\tSpecify the DFU Interface number",
    "  -S --serial <serial_string>[,<serial_string_dfu>]",
    "\t\t\t\tSpecify Serial String of DFU device",
    "  -a --alt <alt>\t\tSpecify the Altsetting of the DFU Interface",
    "\t\t\t\tby name or by number",
    "  -t --transfer-size <size>\tSpecify the number of bytes per USB Transfer",
    "  -U --upload <file>\t\tRead firmware from device into <file>",
    "  -Z --upload-size <bytes>\tSpecify the expected upload size in bytes",
    "  -D --download <file>\t\tWrite firmware from <file> into device",
    "  -R --reset\t\t\tIssue USB Reset signalling once we're finished",
    "  -w --wait\t\t\tWait for device to appear",
    "  -s --dfuse-address address<:...>\tST DfuSe mode string, specifying target",
    "\t\t\t\taddress for raw file download or upload (not",
    "\t\t\t\tapplicable for DfuSe file (.dfu) downloads).",
    "\t\t\t\tAdd more DfuSe options separated with ':'",
    "\t\tleave\t\tLeave DFU mode (jump to application)",
    "\t\tmass-erase\tErase the whole device (requires \"force\")",
    "\t\tunprotect\tErase read protected device (requires \"force\")",
    "\t\twill-reset\tExpect device to reset (e.g. option bytes write)",
    "\t\tforce\t\tYou really know what you are doing!",
    "\t\tfast\t\tSpeed up by ignoring poll timeout (experimental)",
    "\t\t<length>\tLength of firmware to upload from device",
};

// Ends every line with a newline, the last one too, so a test can put a diagnostic and its own
// newline in front and compare the sum with the whole of stderr.
std::string usage_text() {
    std::string text;
    // The std::string is needed because two char pointers cannot be added.
    for (const char* line : USAGE_LINES)
        text += std::string(line) + "\n";
    return text;
}

// Takes the list by value, so inserting the program's path changes only this copy and a table
// row's arguments stay as written. Callers pass the options alone.
program_result zimflash(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), zimflash_program());
    return run_program(arguments);
}

TEST(CliOutput, UsageTextHasThirtyFiveLines) {
    // The quotient is the number of lines because USAGE_LINES is an array here, not a pointer. A
    // comma lost between two entries would join them into one string and give 34.
    EXPECT_EQ(sizeof USAGE_LINES / sizeof USAGE_LINES[0], 35u);
}

TEST(CliOutput, HelpWritesOnlyTheUsageTextAndSucceeds) {
    // The third spelling is an abbreviation that fits only --help.
    for (const char* option : {"-h", "--help", "--he"}) {
        // The options around it show that help wins: -v before it adds no output, and --bogus
        // after it is never diagnosed, since the status stays 0.
        const program_result result = zimflash({"-v", option, "--bogus"});
        EXPECT_EQ(result.status, 0) << option;
        EXPECT_EQ(result.out, "") << option;
        // Help goes to stderr even though the call succeeds, while the version text below goes to
        // stdout.
        EXPECT_EQ(result.err, usage_text()) << option;
    }
}

TEST(CliOutput, VersionPrintsItsLineAnEmptyLineAndTheNotice) {
    const program_result result = zimflash({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "zimflash 0.11-msvc\n"
              "\n"
              "Written by the TolvekStation PRO Firmware Updater developers.\n"
              "This program comes with ABSOLUTELY NO WARRANTY, to the extent permitted by law.\n"
              "\n");
}

// A device ID alone selects no mode. The message carries no program name, unlike the option
// parser's diagnostics.
TEST(CliOutput, NoModeAsksForOneAndShowsUsage) {
    const program_result result = zimflash({"-d", "0483:df11"});
    EXPECT_EQ(result.status, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "You need to specify one of -D or -U\n" + usage_text());
}

TEST(CliOutput, OptionParserDiagnosticsAreFollowedByUsage) {
    struct case_row {
        std::vector<std::string> arguments;
        // Holds neither the program's path nor the newline; the loop adds both.
        std::string diagnostic;
    };
    // Rows with -l first name a valid mode, so they show that a later parse error still ends the
    // call with nothing on stdout. In -lx the l is accepted and only x is reported. --c fits both
    // --cfg and --configuration, yet is not ambiguous, as both spell the same option.
    const case_row cases[] = {
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"-l", "-d"}, "option requires an argument -- 'd'"},
        {{"-l", "--device"}, "option '--device' requires an argument"},
        {{"--d", "1:2"},
         "option '--d' is ambiguous; possibilities: '--detach' '--detach-delay' "
         "'--device' '--download' '--dfuse-address' '--devnum'"},
        {{"--list=3"}, "option '--list' doesn't allow an argument"},
        // As getopt words them: the whole argument, the full name, only the differing candidates.
        {{"--frobnicate=3"}, "unrecognized option '--frobnicate=3'"},
        {{"--li=3"}, "option '--list' doesn't allow an argument"},
        {{"-l", "--c"}, "option '--configuration' requires an argument"},
        {{"--dev=5", "-l"}, "option '--dev=5' is ambiguous; possibilities: '--device' '--devnum'"},
        {{"-lx"}, "invalid option -- 'x'"},
        {{"-l", "-Z"}, "option requires an argument -- 'Z'"},
    };
    for (const case_row& row : cases) {
        const program_result result = zimflash(row.arguments);
        EXPECT_EQ(result.status, 64) << row.diagnostic;
        EXPECT_EQ(result.out, "") << row.diagnostic;
        EXPECT_EQ(result.err, zimflash_program() + ": " + row.diagnostic + "\n" + usage_text());
    }
}

// These errors print the message and an empty line, without program name or usage text. The
// message has one fixed name per option, so --configuration=3x is reported as --cfg.
TEST(CliOutput, BadNumbersNameTheOptionAndEndWithAnEmptyLine) {
    struct case_row {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Cut to 32 bits, 4294968320 (2^32 + 1024) would pass as 1024, and 0x100000000 as 0.
    // 0x80000000 is one above 2147483647. For --devnum the range message wins over the trailing x:
    // 4294967298x is 2^32 + 2 and then a letter. Twenty nines get the general message from
    // --upload-size but the range message from --alt.
    const case_row cases[] = {
        {{"-l", "--cfg", "3x"}, "Something went wrong with the argument of --cfg"},
        {{"-l", "--configuration=3x"}, "Something went wrong with the argument of --cfg"},
        {{"-l", "--interface", "1y"}, "Something went wrong with the argument of --intf"},
        {{"-l", "-t", ""}, "No digits were found from the argument of --transfer-size"},
        {{"-l", "-E", "0x"}, "Something went wrong with the argument of --detach-delay"},
        {{"-l", "-Z", "99999999999999999999"},
         "Something went wrong with the argument of --upload-size"},
        {{"-l", "-Z", "-99999999999999999999"},
         "Something went wrong with the argument of --upload-size"},
        // Numbers that would be cut to fit, or that mean "any" inside the engine.
        {{"-l", "-t", "4294968320"},
         "The argument of --transfer-size must lie between 0 and "
         "2147483647"},
        {{"-l", "-t", "-1"}, "The argument of --transfer-size must lie between 0 and 2147483647"},
        {{"-l", "-Z", "0x80000000"},
         "The argument of --upload-size must lie between 0 and 2147483647"},
        {{"-l", "-E", "-5"}, "The argument of --detach-delay must lie between 0 and 2147483647"},
        {{"-l", "--cfg", "-1"}, "The argument of --cfg must lie between 0 and 255"},
        {{"-l", "--configuration=257"}, "The argument of --cfg must lie between 0 and 255"},
        {{"-l", "-i", "256"}, "The argument of --intf must lie between 0 and 255"},
        {{"-l", "-a", "-2"}, "The argument of --alt must lie between 0 and 255"},
        {{"-l", "-a", "0x100000000"}, "The argument of --alt must lie between 0 and 255"},
        {{"-l", "-a", "99999999999999999999"}, "The argument of --alt must lie between 0 and 255"},
        {{"-l", "-n", "256"}, "The argument of --devnum must lie between 0 and 255"},
        {{"-l", "--devnum", "4294967298x"}, "The argument of --devnum must lie between 0 and 255"},
    };
    for (const case_row& row : cases) {
        const program_result result = zimflash(row.arguments);
        EXPECT_EQ(result.status, 64) << row.message;
        EXPECT_EQ(result.out, "") << row.message;
        EXPECT_EQ(result.err, row.message + "\n\n");
    }
}

// No device is named or needed: the unreadable path alone ends the call, with 66 instead of the 64
// used for a bad command line.
TEST(CliOutput, MissingDownloadFileIsReportedBeforeAnythingElse) {
    const program_result result = zimflash({"-D", "/nonexistent/firmware.bin"});
    EXPECT_EQ(result.status, 66);
    EXPECT_EQ(result.err, "No such file or directory: Could not open file "
                          "/nonexistent/firmware.bin for reading\n");
}

} // namespace
