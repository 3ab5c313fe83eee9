// SPDX-License-Identifier: MIT
#include "engine/options.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/status.h"
#include "engine/refused_option.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace {

const char SHORT_OPTIONS[] = "hVvLlqeE:d:p:c:i:a:S:t:U:D:Rs:Z:wn:";

const option LONG_OPTIONS[] = {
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

// Hex digits as far as they go, after an optional "0x"; `fallback` when there is not one.
int32_t parse_hex_id(const char* text, int32_t fallback) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    int64_t value = 0;
    bool any_digit = false;
    for (; *text; ++text) {
        const char c = *text;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        any_digit = true;
        // Anything past 16 bits matches no device; stop growing before it overflows.
        value = std::min<int64_t>(value * 16 + digit, INT32_MAX);
    }
    return any_digit ? static_cast<int32_t>(value) : fallback;
}

int32_t parse_id_component(const char* text, int32_t fallback) {
    if (text[0] == '*')
        return -1;
    if (text[0] == '-')
        return MATCH_NONE;
    return parse_hex_id(text, fallback);
}

// Reads "vendor[:product]" up to `end`; the product only when its colon comes before `end`.
void parse_id_pair(const char* text, const char* end, int32_t& vendor, int32_t& product) {
    vendor = parse_id_component(text, vendor);
    const char* colon = std::strchr(text, ':');
    if (colon && (!end || colon < end))
        product = parse_id_component(colon + 1, product);
}

void parse_device_ids(const char* text) {
    match_vendor = match_product = match_vendor_dfu = match_product_dfu = -1;
    const char* comma = std::strchr(text, ',');
    if (comma == text) {
        match_vendor = match_product = MATCH_NONE;
    } else {
        parse_id_pair(text, comma, match_vendor, match_product);
        if (!comma)
            return;
        match_vendor_dfu = match_vendor;
        match_product_dfu = match_product;
    }
    parse_id_pair(comma + 1, nullptr, match_vendor_dfu, match_product_dfu);
}

std::optional<std::string> text_or_none(std::string text) {
    if (text.empty())
        return std::nullopt;
    return text;
}

void parse_serials(const char* text) {
    const char* comma = std::strchr(text, ',');
    if (!comma) {
        match_serial = match_serial_dfu = text_or_none(text);
        return;
    }
    match_serial = text_or_none(std::string(text, comma));
    match_serial_dfu = text_or_none(comma + 1);
}

// Configuration values, interface positions, alternate settings and device addresses are 8-bit.
constexpr int32_t LARGEST_8_BIT = 0xff;

// A number cut to fit would match something else, or anything when negative: refused instead.
[[noreturn]] void refuse_out_of_range(const char* name, int32_t lowest, int32_t highest) {
    print_err("The argument of --%s must lie between %d and %d\n\n", name, lowest, highest);
    end_engine_call(STATUS_USAGE);
}

int32_t within_range(const char* name, int64_t value, int32_t lowest, int32_t highest) {
    if (value < lowest || value > highest)
        refuse_out_of_range(name, lowest, highest);
    return static_cast<int32_t>(value);
}

void parse_altsetting(const char* text) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    if (end != text && *end == '\0') {
        match_iface_alt_index = within_range("alt", value, 0, LARGEST_8_BIT);
    } else {
        match_iface_alt_name = text;
        match_iface_alt_index = -1;
    }
}

// The leading decimal digits, 0 when there are none.
int32_t parse_devnum(const char* text) {
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min<int64_t>(value * 10 + (*text - '0'), LARGEST_8_BIT + 1);
    return within_range("devnum", value, 0, LARGEST_8_BIT);
}

} // namespace

int32_t parse_number_argument(const char* name, const char* text, int32_t lowest, int32_t highest) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 0);
    const bool overflow = (value == LLONG_MAX || value == LLONG_MIN) && errno == ERANGE;
    if (overflow || (errno != 0 && value == 0) || *end != '\0') {
        print_err("Something went wrong with the argument of --%s\n\n", name);
        end_engine_call(STATUS_USAGE);
    }
    if (end == text) {
        print_err("No digits were found from the argument of --%s\n\n", name);
        end_engine_call(STATUS_USAGE);
    }
    return within_range(name, value, lowest, highest);
}

int parse_options(int argc, char** argv, call_settings& settings) {
    const bool file_given = settings.file.path != nullptr;
    optind = 0; // glibc: a full restart, dropping whatever an earlier call left half-scanned
    opterr = 0; // its diagnostics go through the engine's writers instead
    int c;
    while ((c = getopt_long(argc, argv, SHORT_OPTIONS, LONG_OPTIONS, nullptr)) != -1) {
        switch (c) {
        case 'h':
            print_usage();
            return STATUS_OK;
        case 'V':
            settings.mode = engine_mode::version;
            break;
        case 'v':
            ++verbose;
            break;
        case 'L':
            settings.mode = engine_mode::leave;
            break;
        case 'l':
            settings.mode = engine_mode::list;
            break;
        case 'e':
            settings.mode = engine_mode::detach;
            break;
        case 'E':
            settings.detach_delay = parse_number_argument("detach-delay", optarg, 0, INT32_MAX);
            break;
        case 'd':
            parse_device_ids(optarg);
            break;
        case 'p':
            match_path = optarg;
            break;
        case 'c':
            match_config_index = parse_number_argument("cfg", optarg, 0, LARGEST_8_BIT);
            break;
        case 'i':
            match_iface_index = parse_number_argument("intf", optarg, 0, LARGEST_8_BIT);
            break;
        case 'a':
            parse_altsetting(optarg);
            break;
        case 'S':
            parse_serials(optarg);
            break;
        case 't':
            settings.transfer_size = parse_number_argument("transfer-size", optarg, 0, INT32_MAX);
            break;
        case 'U':
            settings.file.path = optarg;
            settings.mode = engine_mode::upload;
            break;
        case 'Z':
            settings.upload_size = parse_number_argument("upload-size", optarg, 0, INT32_MAX);
            break;
        case 'D':
            settings.mode = engine_mode::download;
            if (!file_given)
                settings.file.path = optarg;
            break;
        case 'R':
            settings.final_reset = true;
            break;
        case 's':
            settings.dfuse_options = optarg;
            break;
        case 'n':
            match_devnum = parse_devnum(optarg);
            break;
        case 'w':
            settings.wait_device = true;
            break;
        case 'q':
            quiet = true;
            break;
        default:
            report_refused_option(argc, argv, SHORT_OPTIONS, LONG_OPTIONS);
            print_usage();
            return STATUS_USAGE;
        }
    }
    return OPTIONS_PARSED;
}
