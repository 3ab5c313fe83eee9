// SPDX-License-Identifier: MIT
#include "engine/option_scanner.h"

#include <cstring>
#include <utility>

namespace {

// A lone "-" is a non-option, as standard input is often named so.
bool is_option(const char* argument) {
    // An empty argument fails the first test, so the character after its terminator is not read.
    return argument[0] == '-' && argument[1] != '\0';
}

scanned_option taken(int code, const char* argument = nullptr) {
    scanned_option scanned;
    scanned.code = code;
    scanned.argument = argument;
    return scanned;
}

bool same_meaning(const option& a, const option& b) {
    // Names are left out on purpose: two spellings of one option do not make an abbreviation
    // ambiguous.
    return a.has_arg == b.has_arg && a.flag == b.flag && a.val == b.val;
}

// getopt's reading of a long option's name: an exact name, else every option the name begins;
// the abbreviation is ambiguous when those do not all mean the same. Returns the one option
// taken, or, when ambiguous, the first candidate and every other that differs from it.
std::vector<const option*> long_options_named(const std::string& name, const option* options) {
    // Exact names get a pass of their own, so an option whose name also begins a longer one can
    // still be chosen.
    for (const option* candidate = options; candidate->name; ++candidate)
        if (name == candidate->name)
            return {candidate};
    std::vector<const option*> named;
    for (const option* candidate = options; candidate->name; ++candidate) {
        // An empty name, as in "--=x", is a prefix of every row.
        if (std::strncmp(candidate->name, name.c_str(), name.size()) != 0)
            continue;
        // Each candidate is compared with the first one only, so more than one entry in the result
        // means that the abbreviation is ambiguous.
        if (named.empty() || !same_meaning(*named.front(), *candidate))
            named.push_back(candidate);
    }
    return named;
}

} // namespace

std::string refusal_text(const option_refusal& refusal) {
    const std::string program = refusal.program;
    const std::string long_text = refusal.long_text;
    // Refusals of short or unrecognized options carry no long option, and front() on an empty
    // vector would be undefined.
    const std::string taken_name =
        refusal.long_options.empty() ? "" : refusal.long_options.front()->name;
    switch (refusal.kind) {
    case refusal_kind::invalid_option:
        return program + ": invalid option -- '" + refusal.short_name + "'\n";
    case refusal_kind::short_argument_missing:
        return program + ": option requires an argument -- '" + refusal.short_name + "'\n";
    case refusal_kind::unrecognized_long:
        return program + ": unrecognized option '--" + long_text + "'\n";
    case refusal_kind::ambiguous_long: {
        std::string text = program + ": option '--" + long_text + "' is ambiguous; possibilities:";
        for (const option* candidate : refusal.long_options)
            text += std::string(" '--") + candidate->name + "'";
        return text + "\n";
    }
    case refusal_kind::long_argument_missing:
        return program + ": option '--" + taken_name + "' requires an argument\n";
    case refusal_kind::long_argument_unwanted:
        return program + ": option '--" + taken_name + "' doesn't allow an argument\n";
    }
    // Reached only when `kind` holds a value outside the enumeration.
    return {};
}

option_scanner::option_scanner(int argc, const char* const* argv, const char* short_options,
                               const option* long_options)
    : argc_(argc), argv_(argv), short_options_(short_options), long_options_(long_options) {}

scanned_option option_scanner::next() {
    // What is left of a cluster comes before the next argument: "-abc", with no arguments taken,
    // answers a, b and c in three calls. At its terminator the scan moves on.
    if (cluster_ && *cluster_ != '\0')
        return next_short();
    while (index_ < argc_ && !is_option(argv_[index_]))
        ++index_;
    if (index_ >= argc_)
        return taken(SCAN_END);
    const char* const argument = argv_[index_++];
    if (std::strcmp(argument, "--") == 0) {
        // Moving to the end makes every later call answer SCAN_END as well, so nothing after "--"
        // is read as an option.
        index_ = argc_;
        return taken(SCAN_END);
    }
    if (argument[1] == '-')
        return next_long(argument + 2);
    cluster_ = argument + 1;
    return next_short();
}

scanned_option option_scanner::next_short() {
    // The character is consumed before it is judged, so a refused one is not met again. It is not
    // the terminator, which strchr would find in any string: next() enters only with a character
    // left.
    const char name = *cluster_++;
    // ':' marks the options that take an argument; it is no option itself.
    const char* const found = name == ':' ? nullptr : std::strchr(short_options_, name);
    if (!found)
        return refuse_short(refusal_kind::invalid_option, name);
    if (found[1] != ':')
        return taken(name);
    // The rest of the cluster is the argument ("-t64"), else the next argument whatever it is.
    const char* const argument = *cluster_ != '\0' ? cluster_ : take_argument();
    // The rest of the cluster was the argument; if it were kept, "-t64" would go on to scan 6 and
    // 4 as options.
    cluster_ = nullptr;
    if (!argument)
        return refuse_short(refusal_kind::short_argument_missing, name);
    return taken(name, argument);
}

scanned_option option_scanner::next_long(const char* text) {
    // The first '=' divides name from value, so "--name=a=b" has the value "a=b", and "--name="
    // gives an empty argument, not a null one.
    const char* const equals = std::strchr(text, '=');
    const std::string name = equals ? std::string(text, equals) : std::string(text);
    std::vector<const option*> named = long_options_named(name, long_options_);
    if (named.empty())
        return refuse_long(refusal_kind::unrecognized_long, text, {});
    if (named.size() > 1)
        return refuse_long(refusal_kind::ambiguous_long, text, std::move(named));
    // Refers to the row in the option table, not to the vector, so it stays valid when `named` is
    // moved from.
    const option& found = *named.front();
    if (equals && found.has_arg == no_argument)
        return refuse_long(refusal_kind::long_argument_unwanted, text, std::move(named));
    if (equals)
        return taken(found.val, equals + 1);
    // Only a required argument may be taken from the next element of argv; any other kind has to
    // be attached with '='.
    if (found.has_arg != required_argument)
        return taken(found.val);
    const char* const argument = take_argument();
    if (!argument)
        return refuse_long(refusal_kind::long_argument_missing, text, std::move(named));
    return taken(found.val, argument);
}

scanned_option option_scanner::refuse_short(refusal_kind kind, char name) const {
    scanned_option scanned = taken(SCAN_REFUSED);
    scanned.refusal.kind = kind;
    scanned.refusal.short_name = name;
    scanned.refusal.program = argv_[0];
    return scanned;
}

scanned_option option_scanner::refuse_long(refusal_kind kind, const char* text,
                                           std::vector<const option*> named) const {
    scanned_option scanned = taken(SCAN_REFUSED);
    scanned.refusal.kind = kind;
    // Holds the whole text after "--", so the diagnostic of an unrecognized or ambiguous option
    // shows its "=value" part too.
    scanned.refusal.long_text = text;
    scanned.refusal.long_options = std::move(named);
    scanned.refusal.program = argv_[0];
    return scanned;
}

const char* option_scanner::take_argument() {
    // Steps past the argument so that next() does not scan it again, even when it looks like an
    // option; null means that the command line has ended.
    return index_ < argc_ ? argv_[index_++] : nullptr;
}
