// SPDX-License-Identifier: MIT
#pragma once

#include <getopt.h> // struct option and its has_arg values only

// The engine's options, short and long, as the option scanner reads them.
inline constexpr char SHORT_OPTIONS[] = "hVvLlqeE:d:p:c:i:a:S:t:U:D:Rs:Z:wn:";

// Each val is the letter of the matching entry in SHORT_OPTIONS, so parse_options handles both
// spellings in one case; a new option needs its letter there, a row here with the same has_arg,
// and a case. Aliases such as "cfg" and "configuration" repeat the whole row, which keeps "--c"
// unambiguous, whereas "--dev" fits both "device" and "devnum" and is refused. The row with a null
// name ends the table.
inline const option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"verbose", no_argument, nullptr, 'v'},
    {"leave", no_argument, nullptr, 'L'},
    {"list", no_argument, nullptr, 'l'},
    {"detach", no_argument, nullptr, 'e'},
    {"detach-delay", required_argument, nullptr, 'E'},
    {"device", required_argument, nullptr, 'd'},
    {"path", required_argument, nullptr, 'p'},
    {"configuration", required_argument, nullptr, 'c'},
    {"cfg", required_argument, nullptr, 'c'},
    {"interface", required_argument, nullptr, 'i'},
    {"intf", required_argument, nullptr, 'i'},
    {"altsetting", required_argument, nullptr, 'a'},
    {"alt", required_argument, nullptr, 'a'},
    {"serial", required_argument, nullptr, 'S'},
    {"transfer-size", required_argument, nullptr, 't'},
    {"upload", required_argument, nullptr, 'U'},
    {"upload-size", required_argument, nullptr, 'Z'},
    {"download", required_argument, nullptr, 'D'},
    {"reset", no_argument, nullptr, 'R'},
    {"dfuse-address", required_argument, nullptr, 's'},
    {"devnum", required_argument, nullptr, 'n'},
    {"wait", no_argument, nullptr, 'w'},
    {"quiet", no_argument, nullptr, 'q'},
    {nullptr, 0, nullptr, 0},
};
