// SPDX-License-Identifier: MIT
#include "dfuse/option_string.h"
#include "dfuse/dfuse_context.h"

#include "core/fatal.h"
#include "core/messages.h"
#include "core/status.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Splits a colon-separated option string into fields and stores their values in the dfuse_settings
// of the context. The first field is the address unless the string starts with a colon; a later
// field is tried as a keyword first and as a length second. Fields take effect as they are met, so
// those before a bad one are already set when the engine call ends. For example,
// "0x08000000:leave:1024" sets the address, the leave flag and a length of 1024.
struct modifier_keyword {
    std::string_view text;
    bool dfuse_option_settings::*field;
};

// Only whole keywords count: a field that is merely the start of one is rejected.
constexpr modifier_keyword MODIFIER_KEYWORDS[] = {
    {"force", &dfuse_option_settings::force},
    {"leave", &dfuse_option_settings::leave},
    {"unprotect", &dfuse_option_settings::unprotect},
    {"mass-erase", &dfuse_option_settings::mass_erase},
    {"will-reset", &dfuse_option_settings::will_reset},
    {"fast", &dfuse_option_settings::fast},
    {"reverse-erase", &dfuse_option_settings::reverse_erase},
    {"verify", &dfuse_option_settings::verify},
    {"skip-unchanged", &dfuse_option_settings::skip_unchanged},
};

// Converts `field` the way strtoul with base 0 does and keeps the low 32 bits. The conversion
// runs on a copy so that it cannot read beyond the field. False unless the whole field is one
// number.
bool convert_whole_field(std::string_view field, uint32_t& value) {
    const std::string copy(field);
    char* end = nullptr;
    const unsigned long converted = std::strtoul(copy.c_str(), &end, 0);
    // strtoul stops at the first character it cannot use, so "12x" leaves end at the x and is
    // rejected.
    if (end != copy.c_str() + copy.size())
        return false;
    value = static_cast<uint32_t>(converted);
    return true;
}

bool set_modifier_keyword(dfuse_context& ctx, std::string_view field) {
    for (const modifier_keyword& keyword : MODIFIER_KEYWORDS) {
        if (field == keyword.text) {
            // The table holds pointers to members, so a new flag needs only a new row and no code
            // here.
            ctx.dfuse_settings.*keyword.field = true;
            return true;
        }
    }
    return false;
}

[[noreturn]] void reject_option_string(dfuse_context& ctx, const char* message,
                                       std::string_view shown) {
    // A string_view has no terminator of its own, so the text is copied before %s reads it.
    print_err(ctx, "%s%s\n", message, std::string(shown).c_str());
    end_engine_call(STATUS_USAGE, engine_cause::usage);
}

std::string_view field_at(std::string_view options, size_t start) {
    const size_t end = options.find(':', start);
    return options.substr(start,
                          end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Returns where the modifiers begin.
size_t parse_address_field(dfuse_context& ctx, std::string_view options) {
    if (!options.empty() && options.front() == ':')
        return 0;
    const std::string_view field = field_at(options, 0);
    if (!convert_whole_field(field, ctx.dfuse_settings.address))
        reject_option_string(ctx, "Invalid dfuse address: ", options);
    ctx.dfuse_settings.address_present = true;
    // This is the index of the colon after the address, or the string's length when nothing
    // follows.
    return field.size();
}

void parse_modifier_field(dfuse_context& ctx, std::string_view options, size_t start,
                          std::string_view field) {
    if (set_modifier_keyword(ctx, field))
        return;
    // A second number replaces the first, as there is one length field.
    if (!convert_whole_field(field, ctx.dfuse_settings.length))
        reject_option_string(ctx, "Invalid dfuse modifier: ", options.substr(start));
}

} // namespace

void parse_dfuse_option_string(dfuse_context& ctx, const char* text) {
    const std::string_view options(text);
    size_t position = parse_address_field(ctx, options);
    while (position < options.size()) {
        // Skipping colons here means repeated or trailing ones are harmless and the field below is
        // never empty, so each pass moves position forward.
        if (options[position] == ':') {
            ++position;
            continue;
        }
        const std::string_view field = field_at(options, position);
        parse_modifier_field(ctx, options, position, field);
        position += field.size();
    }
}
