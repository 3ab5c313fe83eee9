// SPDX-License-Identifier: MIT
// The option scanner against glibc's getopt_long itself, over the engine's own option tables:
// the same options, arguments and diagnostics, step by step, for every command line.
#include "engine/option_scanner.h"
#include "engine/option_table.h"
#include "support/capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using arguments = std::vector<std::string>;

// One answer of a scan: the code, the argument, and the diagnostic of a refusal.
std::string step_text(int code, const char* argument, const std::string& diagnostic) {
    return std::to_string(code) + " [" + (argument ? argument : "none") + "] " + diagnostic;
}

// The program's name comes first, as in every argv.
std::vector<std::string> with_program(const arguments& options) {
    std::vector<std::string> texts = {"zimflash"};
    texts.insert(texts.end(), options.begin(), options.end());
    return texts;
}

// glibc's scan, with the diagnostics it writes to standard error itself. It reorders the
// pointers of argv, so it gets its own.
std::vector<std::string> glibc_steps(const arguments& options) {
    std::vector<std::string> texts = with_program(options);
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    // The variable would switch glibc from permuting to stopping at the first non-option.
    unsetenv("POSIXLY_CORRECT");
    const redirected_fd standard_error(STDERR_FILENO);
    size_t written = 0;
    std::vector<std::string> steps;
    optind = 0;
    opterr = 1;
    int code;
    while ((code = getopt_long(static_cast<int>(texts.size()), argv.data(), SHORT_OPTIONS,
                               LONG_OPTIONS, nullptr)) != -1) {
        const std::string diagnostic = standard_error.text().substr(written);
        written += diagnostic.size();
        steps.push_back(step_text(code, optarg, diagnostic));
    }
    return steps;
}

std::vector<const char*> pointers_of(const std::vector<std::string>& texts) {
    std::vector<const char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(text.c_str());
    pointers.push_back(nullptr);
    return pointers;
}

// Holds one command line for the scanner, which reads it in place.
class scanned_line {
  public:
    explicit scanned_line(const arguments& options)
        : texts_(with_program(options)), argv_(pointers_of(texts_)) {}

    // The scanner's next answer as step_text words it.
    std::string next_step() {
        const scanned_option scanned = scanner_.next();
        const std::string diagnostic =
            scanned.code == SCAN_REFUSED ? refusal_text(scanned.refusal) : "";
        return step_text(scanned.code, scanned.argument, diagnostic);
    }

    std::vector<std::string> all_steps() {
        std::vector<std::string> steps;
        const std::string end = step_text(SCAN_END, nullptr, "");
        for (std::string step = next_step(); step != end; step = next_step())
            steps.push_back(step);
        return steps;
    }

  private:
    const std::vector<std::string> texts_;
    const std::vector<const char*> argv_;
    option_scanner scanner_{static_cast<int>(texts_.size()), argv_.data(), SHORT_OPTIONS,
                            LONG_OPTIONS};
};

std::vector<std::string> scanner_steps(const arguments& options) {
    return scanned_line(options).all_steps();
}

TEST(OptionScanner, AnswersAsGetoptLongDoes) {
    const arguments cases[] = {
        {},
        {"-vvq", "-l"},
        {"-t64", "-t", "64", "-lt", "64", "-ltx"},
        {"--device=1:2", "--device", "1:2", "--path=", "--serial", ""},
        {"--dev", "1"},
        {"--dev=1"},
        {"--d"},
        {"--d=3", "-l"},
        {"--c", "3", "--i=0", "--a", "flash", "--alt", "2"},
        {"--list", "--li", "--l", "--lis=3", "--list=", "--wait=x"},
        {"--detach", "--detach-", "--detach-delay", "7"},
        {"--upload", "f", "--upload-", "9", "--up", "f"},
        {"--frobnicate", "--frobnicate=3", "--", "-v"},
        {"---x", "--=3", "--=", "-", "-l", "-"},
        {"file", "-v", "other", "--list", "x", "-t", "5", "last"},
        {"-l", "--", "-v", "--list"},
        {"-d", "--", "-v"},
        {"-t", "-v", "--device", "--list"},
        {"-x", "-:", "-v:", "-W", "-?", "-lx", "-xl"},
        {"-l", "-d"},
        {"-l", "-Z"},
        {"-lZ"},
        {"-l", "--device"},
        {"--serial"},
        {"--help=now"},
        {"-h", "-V", "-L", "-e", "-R", "-w", "--reset", "--quiet", "--verbose", "--version"},
        {"-E1", "-p1-1.2", "-c1", "-i0", "-a0", "-SA,B", "-UA", "-DB", "-s0x8000000:leave", "-n3",
         "-Z10"},
        {"\xc3\xa9", "-\xc3\xa9", "--\xc3\xa9"},
    };
    for (const arguments& options : cases)
        EXPECT_EQ(scanner_steps(options), glibc_steps(options))
            << ::testing::PrintToString(options);
}

TEST(OptionScanner, DiagnosticsAreGlibcsOwnWords) {
    // The differential test means something only when glibc's own diagnostics are caught.
    const std::vector<std::string> steps = glibc_steps({"-x"});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps.front(), step_text('?', nullptr, "zimflash: invalid option -- 'x'\n"));
}

// A random argument out of the pieces the tables are made of, and of some that they are not.
std::string random_argument(std::mt19937& random) {
    const auto pick = [&random](size_t count) { return static_cast<size_t>(random() % count); };
    static const char SHORT_PIECES[] = "hVvLlqeEdpciaStUDRsZwnx:W?-=0";
    static const char* const OTHERS[] = {"-", "--", "", "file.bin", "64", "zz", "-9"};
    switch (pick(3)) {
    case 0: {
        std::string cluster = "-";
        for (size_t length = 1 + pick(4); length > 0; --length)
            cluster += SHORT_PIECES[pick(sizeof SHORT_PIECES - 1)];
        return cluster;
    }
    case 1: {
        // The closing row stands for a name the table does not have.
        const size_t row = pick(std::size(LONG_OPTIONS));
        const std::string name = LONG_OPTIONS[row].name ? LONG_OPTIONS[row].name : "frob";
        std::string text = "--" + name.substr(0, pick(name.size() + 1));
        if (pick(3) == 0)
            text += "=" + std::string(pick(2) ? "9" : "");
        return text;
    }
    default:
        return OTHERS[pick(std::size(OTHERS))];
    }
}

TEST(OptionScanner, AnswersAsGetoptLongDoesOnRandomCommandLines) {
    std::mt19937 random(20240611);
    for (int line = 0; line < 600; ++line) {
        arguments options(random() % 8);
        for (std::string& option : options)
            option = random_argument(random);
        ASSERT_EQ(scanner_steps(options), glibc_steps(options))
            << ::testing::PrintToString(options);
    }
}

TEST(OptionScanner, ScannersTakenInTurnsKeepTheirOwnPlace) {
    const arguments first = {"-vd", "1:2", "x", "--list", "--d", "-t"};
    const arguments second = {"--cfg=3", "-", "-lqx", "-R", "--", "-v"};
    // Each answers as it does alone, and once at its end, stays there.
    const std::string end = step_text(SCAN_END, nullptr, "");
    std::vector<std::string> first_alone = glibc_steps(first);
    std::vector<std::string> second_alone = glibc_steps(second);
    ASSERT_EQ(first_alone.size(), second_alone.size());
    first_alone.insert(first_alone.end(), {end, end});
    second_alone.insert(second_alone.end(), {end, end});
    scanned_line first_line(first), second_line(second);
    std::vector<std::string> first_steps, second_steps;
    for (size_t turn = 0; turn < first_alone.size(); ++turn) {
        first_steps.push_back(first_line.next_step());
        second_steps.push_back(second_line.next_step());
    }
    EXPECT_EQ(first_steps, first_alone);
    EXPECT_EQ(second_steps, second_alone);
}

} // namespace
