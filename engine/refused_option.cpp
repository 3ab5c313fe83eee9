// SPDX-License-Identifier: MIT
#include "engine/refused_option.h"

#include "core/messages.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

bool same_meaning(const option& a, const option& b) {
    return a.has_arg == b.has_arg && a.flag == b.flag && a.val == b.val;
}

// getopt's reading of "--name[=value]": an exact name, else every option the name begins; the
// abbreviation is ambiguous when those do not all mean the same. Returns the options getopt
// names: the one it takes, or, when ambiguous, the first and every other that differs from it.
std::vector<const option*> long_options_named(const std::string& name, const option* options) {
    std::vector<const option*> named;
    for (const option* candidate = options; candidate->name; ++candidate)
        if (name == candidate->name)
            return {candidate};
    for (const option* candidate = options; candidate->name; ++candidate) {
        if (std::strncmp(candidate->name, name.c_str(), name.size()) != 0)
            continue;
        if (named.empty() || !same_meaning(*named.front(), *candidate))
            named.push_back(candidate);
    }
    return named;
}

void report_long_option(const char* program, const char* element, const option* options) {
    const char* const text = element + 2;
    const char* const equals = std::strchr(text, '=');
    const std::string name = equals ? std::string(text, equals) : std::string(text);
    const std::vector<const option*> named = long_options_named(name, options);
    if (named.empty()) {
        print_err("%s: unrecognized option '--%s'\n", program, text);
    } else if (named.size() > 1) {
        std::string possibilities;
        for (const option* candidate : named)
            possibilities += std::string(" '--") + candidate->name + "'";
        print_err("%s: option '--%s' is ambiguous; possibilities:%s\n", program, text,
                  possibilities.c_str());
    } else if (equals) {
        print_err("%s: option '--%s' doesn't allow an argument\n", program, named.front()->name);
    } else {
        print_err("%s: option '--%s' requires an argument\n", program, named.front()->name);
    }
}

} // namespace

void report_refused_option(int argc, char** argv, const char* short_options,
                           const option* long_options) {
    // getopt has stepped past a refused long option; a refused short one is named by optopt,
    // which stays 0 only for unknown and ambiguous long options.
    const char* const element = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    const bool short_option_known =
        optopt != 0 && optopt != ':' && std::strchr(short_options, optopt) != nullptr;
    if (optopt == 0 || (short_option_known && std::strncmp(element, "--", 2) == 0))
        report_long_option(argv[0], element, long_options);
    else if (short_option_known)
        print_err("%s: option requires an argument -- '%c'\n", argv[0], optopt);
    else
        print_err("%s: invalid option -- '%c'\n", argv[0], optopt);
}
