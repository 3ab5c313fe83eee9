// SPDX-License-Identifier: MIT
#pragma once

// glibc's getopt_long keeps its scan in process-wide variables; engine calls on several threads
// each need their own. This scanner reads the command line the same way, GNU permute mode, with
// all of its state in the object, and leaves argv as it is.

#include <getopt.h> // struct option and its has_arg values only

#include <string>
#include <vector>

// next() answers these instead of an option's code; '?' is no option character, as for getopt.
constexpr int SCAN_END = -1;
constexpr int SCAN_REFUSED = '?';

enum class refusal_kind {
    invalid_option,         // "-x": a character the short options do not have
    short_argument_missing, // "-d" as the last argument
    unrecognized_long,      // "--frobnicate": no long option begins so
    ambiguous_long,         // "--d": an abbreviation of options that differ
    long_argument_missing,  // "--device" as the last argument
    long_argument_unwanted, // "--list=3"
};

// What the diagnostic of a refused option names.
struct option_refusal {
    refusal_kind kind = refusal_kind::invalid_option;
    char short_name = 0;                     // the refused short option
    const char* long_text = "";              // what followed "--", the value included
    std::vector<const option*> long_options; // the option taken, or the ambiguous candidates
    const char* program = "";                // argv[0], which starts every diagnostic
};

struct scanned_option {
    int code = SCAN_END;            // the option's code, SCAN_END or SCAN_REFUSED
    const char* argument = nullptr; // the option's argument, null when it takes none
    option_refusal refusal;         // when code is SCAN_REFUSED
};

// The diagnostic getopt_long writes to standard error for `refusal`, word for word.
std::string refusal_text(const option_refusal& refusal);

// Scans the options of argv[1] to argv[argc - 1] and skips everything else: non-options, a lone
// "-", and all that follows "--". The short options are getopt's string of option characters,
// each followed by ':' when it takes an argument; the long options end with a row whose name is
// null, take no_argument or required_argument and have a null flag: next() answers their val.
// All texts must outlive the scanner.
class option_scanner {
  public:
    option_scanner(int argc, const char* const* argv, const char* short_options,
                   const option* long_options);

    // The next option, the end, or a refused option; the scan goes on after a refusal.
    scanned_option next();

  private:
    scanned_option next_short();
    scanned_option next_long(const char* text);
    scanned_option refuse_short(refusal_kind kind, char name) const;
    scanned_option refuse_long(refusal_kind kind, const char* text,
                               std::vector<const option*> named) const;
    const char* take_argument();

    int argc_;
    const char* const* argv_;
    const char* short_options_;
    const option* long_options_;
    int index_ = 1;                 // the next argument to read
    const char* cluster_ = nullptr; // the rest of a "-abc" cluster, or null
};
