// SPDX-License-Identifier: MIT
#include "engine/options.h"
#include "engine/engine_context.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/status.h"
#include "engine/option_scanner.h"
#include "engine/option_table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Hex digits as far as they go, after an optional "0x"; `fallback` when there is not one.
int32_t parse_hex_id(const char* text, int32_t fallback) {
    // The prefix does not count as a digit: "0x" alone still gives the fallback, while "0x0483"
    // gives 0x483.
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
    // Parsing stops at the first character that is no hex digit, so "0483:5740" yields 0x483 and
    // the caller finds the colon itself.
    return any_digit ? static_cast<int32_t>(value) : fallback;
}

// Reads one half of an ID pair: "*" gives -1, which matches any ID, "-" gives MATCH_NONE, and text
// without hex digits keeps the fallback.
int32_t parse_id_component(const char* text, int32_t fallback) {
    if (text[0] == '*')
        return -1;
    if (text[0] == '-')
        return MATCH_NONE;
    return parse_hex_id(text, fallback);
}

// Reads "vendor[:product]" up to `end`; the product only when its colon comes before `end`.
void parse_id_pair(const char* text, const char* end, int32_t& vendor, int32_t& product) {
    // The current values serve as fallbacks, so an omitted half keeps what the caller put there:
    // ":5740" changes the product alone.
    vendor = parse_id_component(text, vendor);
    const char* colon = std::strchr(text, ':');
    // The search runs over the whole text and may hit the colon of the second pair; in
    // "0483,1234:5678" it must not give the first pair a product.
    if (colon && (!end || colon < end))
        product = parse_id_component(colon + 1, product);
}

// Text before the comma sets the run-time pair, text after it the DFU-mode pair. "1234:5678"
// leaves the DFU pair at -1, "1234:5678,:9abc" makes it 1234:9abc, and ",1234:5678" sets the
// run-time pair to MATCH_NONE.
void parse_device_ids(engine_context& ctx, const char* text) {
    ctx.match_vendor = ctx.match_product = ctx.match_vendor_dfu = ctx.match_product_dfu = -1;
    const char* comma = std::strchr(text, ',');
    if (comma == text) {
        ctx.match_vendor = ctx.match_product = MATCH_NONE;
    } else {
        parse_id_pair(text, comma, ctx.match_vendor, ctx.match_product);
        if (!comma)
            return;
        // Copied before the second parse, so that a half missing after the comma falls back to the
        // run-time value.
        ctx.match_vendor_dfu = ctx.match_vendor;
        ctx.match_product_dfu = ctx.match_product;
    }
    parse_id_pair(comma + 1, nullptr, ctx.match_vendor_dfu, ctx.match_product_dfu);
}

std::optional<std::string> text_or_none(std::string text) {
    if (text.empty())
        return std::nullopt;
    return text;
}

// Without a comma one serial applies to both modes. With one, an empty side becomes nullopt: "A1,"
// sets match_serial to "A1" and leaves match_serial_dfu without a value.
void parse_serials(engine_context& ctx, const char* text) {
    const char* comma = std::strchr(text, ',');
    if (!comma) {
        ctx.match_serial = ctx.match_serial_dfu = text_or_none(text);
        return;
    }
    ctx.match_serial = text_or_none(std::string(text, comma));
    ctx.match_serial_dfu = text_or_none(comma + 1);
}

// Configuration values, interface positions, alternate settings and device addresses are 8-bit.
constexpr int32_t LARGEST_8_BIT = 0xff;

// A number cut to fit would match something else, or anything when negative: refused instead.
[[noreturn]] void refuse_out_of_range(engine_context& ctx, const char* name, int32_t lowest,
                                      int32_t highest) {
    print_err(ctx, "The argument of --%s must lie between %d and %d\n\n", name, lowest, highest);
    end_engine_call(STATUS_USAGE, engine_cause::usage);
}

// The value arrives with 64 bits so that it is compared before it is narrowed.
int32_t within_range(engine_context& ctx, const char* name, int64_t value, int32_t lowest,
                     int32_t highest) {
    if (value < lowest || value > highest)
        refuse_out_of_range(ctx, name, lowest, highest);
    return static_cast<int32_t>(value);
}

// The argument is an index only if strtoll consumes all of it: "0x10" is index 16, while "1a" and
// an empty text are names.
void parse_altsetting(engine_context& ctx, const char* text) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    if (end != text && *end == '\0') {
        ctx.match_iface_alt_index = within_range(ctx, "alt", value, 0, LARGEST_8_BIT);
    } else {
        ctx.match_iface_alt_name = text;
        ctx.match_iface_alt_index = -1;
    }
}

// The leading decimal digits, 0 when there are none.
int32_t parse_devnum(engine_context& ctx, const char* text) {
    // The cap of 256 is one past the largest address, so a long argument cannot overflow and still
    // fails the range check: "300" goes 3, 30, 256 and is refused.
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = std::min<int64_t>(value * 10 + (*text - '0'), LARGEST_8_BIT + 1);
    return within_range(ctx, "devnum", value, 0, LARGEST_8_BIT);
}

} // namespace

int32_t parse_number_argument(engine_context& ctx, const char* name, const char* text,
                              int32_t lowest, int32_t highest) {
    char* end = nullptr;
    // strtoll leaves errno alone on success, so an older error would otherwise be taken for its
    // own.
    errno = 0;
    const long long value = std::strtoll(text, &end, 0);
    const bool overflow = (value == LLONG_MAX || value == LLONG_MIN) && errno == ERANGE;
    // The test of *end refuses trailing text such as "12k", and also "abc", where nothing was
    // converted.
    if (overflow || (errno != 0 && value == 0) || *end != '\0') {
        print_err(ctx, "Something went wrong with the argument of --%s\n\n", name);
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
    // Only an empty argument gets this far without digits; other text has already failed at *end.
    if (end == text) {
        print_err(ctx, "No digits were found from the argument of --%s\n\n", name);
        end_engine_call(STATUS_USAGE, engine_cause::usage);
    }
    return within_range(ctx, name, value, lowest, highest);
}

int parse_options(engine_context& ctx, int argc, char** argv, call_settings& settings) {
    // Taken before the loop: a file supplied by the caller wins over the argument of -D, whereas a
    // path set by an earlier -U on this command line does not count as supplied and is replaced.
    const bool file_given = settings.file.path != nullptr;
    option_scanner scanner(argc, argv, SHORT_OPTIONS, LONG_OPTIONS);
    // Options take effect in command-line order, so the last one that sets the mode wins: "-l -e"
    // ends as detach.
    for (scanned_option scanned = scanner.next(); scanned.code != SCAN_END;
         scanned = scanner.next()) {
        const char* const argument = scanned.argument;
        switch (scanned.code) {
        case 'h':
            print_usage(ctx);
            return STATUS_OK;
        case 'V':
            settings.mode = engine_mode::version;
            break;
        case 'v':
            ++ctx.verbose;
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
            settings.detach_delay =
                parse_number_argument(ctx, "detach-delay", argument, 0, INT32_MAX);
            break;
        case 'd':
            parse_device_ids(ctx, argument);
            break;
        case 'p':
            ctx.match_path = argument;
            break;
        case 'c':
            ctx.match_config_index = parse_number_argument(ctx, "cfg", argument, 0, LARGEST_8_BIT);
            break;
        case 'i':
            ctx.match_iface_index = parse_number_argument(ctx, "intf", argument, 0, LARGEST_8_BIT);
            break;
        case 'a':
            parse_altsetting(ctx, argument);
            break;
        case 'S':
            parse_serials(ctx, argument);
            break;
        case 't':
            settings.transfer_size =
                parse_number_argument(ctx, "transfer-size", argument, 0, INT32_MAX);
            break;
        case 'U':
            settings.file.path = argument;
            settings.mode = engine_mode::upload;
            break;
        case 'Z':
            settings.upload_size =
                parse_number_argument(ctx, "upload-size", argument, 0, INT32_MAX);
            break;
        case 'D':
            settings.mode = engine_mode::download;
            if (!file_given)
                settings.file.path = argument;
            break;
        case 'R':
            settings.final_reset = true;
            break;
        case 's':
            settings.dfuse_options = argument;
            break;
        case 'n':
            ctx.match_devnum = parse_devnum(ctx, argument);
            break;
        case 'w':
            settings.wait_device = true;
            break;
        case 'q':
            ctx.quiet = true;
            break;
        // A code that has no case above ends here too, as a usage error.
        default:
            print_err(ctx, "%s", refusal_text(scanned.refusal).c_str());
            print_usage(ctx);
            return STATUS_USAGE;
        }
    }
    return OPTIONS_PARSED;
}
