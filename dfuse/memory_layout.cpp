// SPDX-License-Identifier: MIT
#include "dfuse/memory_layout.h"
#include "dfuse/dfuse_context.h"

#include "core/messages.h"
#include "usb/dfu_interface.h"

#include <algorithm>
#include <cinttypes>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The interface string comes from the device: every read goes through this cursor, which never
// looks past the end of the text.
struct layout_cursor {
    std::string_view text;
    size_t position = 0;

    bool at_end() const { return position >= text.size(); }
    char current() const { return text[position]; }
    bool skip(char expected) {
        if (at_end() || current() != expected)
            return false;
        ++position;
        return true;
    }
    bool skip(std::string_view expected) {
        if (text.substr(position, expected.size()) != expected)
            return false;
        position += expected.size();
        return true;
    }
};

// One entry as written: count "*" size, the multiplier character and the type text, if any.
struct layout_entry {
    int64_t count = 0;
    int64_t size = 0;
    char multiplier = 0;
    std::optional<std::string_view> type_text;
};

struct layout_parse {
    bool device_feature = false;
    int32_t segment_number = 0;
    uint64_t running_address = 0; // one past the last segment may be 2^32
    segment_list segments;
};

// Magnitudes are clamped just beyond the 32-bit range while digits are read, so that a long
// number is seen as out of range and never wraps.
constexpr int64_t DECIMAL_CLAMP = int64_t{INT32_MAX} + 2;
constexpr uint64_t ADDRESS_SPACE_END = uint64_t{UINT32_MAX} + 1;

// The white space that the "%d" conversion skips, independent of the locale.
bool is_conversion_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "@", then a name of one or more characters up to the first "/" or the end.
std::optional<std::string_view> read_name(std::string_view text) {
    if (text.empty() || text.front() != '@')
        return std::nullopt;
    const std::string_view name = text.substr(1, text.find('/', 1) - 1);
    if (name.empty())
        return std::nullopt;
    return name;
}

// As "%d" reads: optional white space, an optional sign, then at least one digit.
bool read_decimal(layout_cursor& cursor, int64_t& value) {
    layout_cursor probe = cursor;
    while (!probe.at_end() && is_conversion_space(probe.current()))
        ++probe.position;
    const bool negative = probe.skip('-');
    if (!negative)
        probe.skip('+');
    const size_t digits_start = probe.position;
    int64_t magnitude = 0;
    for (; !probe.at_end() && probe.current() >= '0' && probe.current() <= '9'; ++probe.position)
        magnitude = std::min(magnitude * 10 + (probe.current() - '0'), DECIMAL_CLAMP);
    if (probe.position == digits_start)
        return false;
    value = negative ? -magnitude : magnitude;
    cursor = probe;
    return true;
}

// "/0x", hexadecimal digits, "/". An address beyond 32 bits ends the layout: the blocks after it
// could only be placed by guessing.
bool read_block_start(dfuse_context& ctx, layout_cursor& cursor, uint64_t& address) {
    layout_cursor probe = cursor;
    if (!probe.skip("/0x"))
        return false;
    const size_t digits_start = probe.position;
    uint64_t value = 0;
    for (; !probe.at_end() && hex_digit_value(probe.current()) >= 0; ++probe.position)
        value = std::min(value * 16 + static_cast<uint64_t>(hex_digit_value(probe.current())),
                         ADDRESS_SPACE_END);
    const std::string_view digits = probe.text.substr(digits_start, probe.position - digits_start);
    if (digits.empty() || !probe.skip('/'))
        return false;
    if (value > UINT32_MAX) {
        print_err(ctx,
                  "Memory block address 0x%s does not fit in 32 bits; rest of the layout "
                  "ignored\n",
                  std::string(digits).c_str());
        return false;
    }
    address = value;
    cursor = probe;
    return true;
}

// Count "*" size, one multiplier character and the type text up to "," or "/" or the end. The
// cursor moves past all of it, and only when count, size and multiplier were all there.
bool read_entry(layout_cursor& cursor, layout_entry& entry) {
    layout_cursor probe = cursor;
    if (!read_decimal(probe, entry.count) || !probe.skip('*') || !read_decimal(probe, entry.size) ||
        probe.at_end())
        return false;
    entry.multiplier = probe.current();
    ++probe.position;
    const size_t type_start = probe.position;
    while (!probe.at_end() && probe.current() != ',' && probe.current() != '/')
        ++probe.position;
    entry.type_text.reset();
    if (probe.position > type_start)
        entry.type_text = probe.text.substr(type_start, probe.position - type_start);
    cursor = probe;
    return true;
}

bool is_type_letter(char c) {
    return c >= 'a' && c <= 'g';
}

// The page size in bytes after the multiplier. A type letter written in the multiplier's place
// becomes the type of an entry that has none.
int64_t apply_multiplier(dfuse_context& ctx, const layout_entry& entry, std::optional<char>& type) {
    switch (entry.multiplier) {
    case 'K':
        return entry.size * 1024;
    case 'M':
        return entry.size * 1048576;
    case 'B':
        return entry.size;
    default:
        break;
    }
    if (!type && is_type_letter(entry.multiplier)) {
        print_err(ctx, "Non-valid multiplier '%c', interpreted as type identifier instead\n",
                  entry.multiplier);
        type = entry.multiplier;
    } else {
        print_err(ctx, "Non-valid multiplier '%c', assuming bytes\n", entry.multiplier);
    }
    return entry.size;
}

bool in_int32_range(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Numbers that do not fit, empty runs of pages and segments that would wrap past the end of the
// address space are dropped: a wrapped segment would claim memory the device never named.
bool entry_is_placeable(dfuse_context& ctx, const layout_parse& parse, const layout_entry& entry,
                        int64_t page_size) {
    const int32_t number = parse.segment_number;
    if (!in_int32_range(entry.count) || !in_int32_range(entry.size)) {
        print_err(ctx, "Page count or size of segment %d out of range; segment ignored\n", number);
        return false;
    }
    if (entry.count < 0 || entry.size < 0) {
        print_err(ctx, "Segment %d is negative (count %d, size %d); segment ignored\n", number,
                  static_cast<int32_t>(entry.count), static_cast<int32_t>(entry.size));
        return false;
    }
    if (page_size > INT32_MAX) {
        print_err(ctx, "Page size of segment %d out of range; segment ignored\n", number);
        return false;
    }
    const uint64_t extent = static_cast<uint64_t>(entry.count) * static_cast<uint64_t>(page_size);
    if (extent > UINT32_MAX || parse.running_address + extent > ADDRESS_SPACE_END) {
        print_err(ctx, "Segment %d does not fit in the 32-bit address space; segment ignored\n",
                  number);
        return false;
    }
    return true;
}

void print_segment(dfuse_context& ctx, uint32_t address, int32_t count, int32_t page_size,
                   uint32_t extent, uint32_t access) {
    print_out(ctx, "Memory segment at 0x%08x %3d x %4d = %5" PRIu32 " (%s%s%s)\n", address, count,
              page_size, extent, (access & SEGMENT_READABLE) ? "r" : "",
              (access & SEGMENT_ERASABLE) ? "e" : "", (access & SEGMENT_WRITEABLE) ? "w" : "");
}

// An entry without pages (or of pages without bytes) holds no memory: it adds no segment, and
// the entries after it go on from the same address.
void append_entry(dfuse_context& ctx, layout_parse& parse, const layout_entry& entry,
                  int64_t page_size, char type) {
    const auto count = static_cast<int32_t>(entry.count);
    const auto page = static_cast<int32_t>(page_size);
    const auto extent = static_cast<uint32_t>(entry.count * page_size);
    const auto first = static_cast<uint32_t>(parse.running_address);
    const uint32_t access = static_cast<unsigned char>(type) & 7u;
    if (extent > 0)
        add_segment(parse.segments, memory_segment(first, first + (extent - 1), page, access));
    if (ctx.verbose >= 1)
        print_segment(ctx, first, count, page, extent, access);
    parse.running_address += extent;
}

// Returns whether the entry became a segment.
bool add_entry(dfuse_context& ctx, layout_parse& parse, const layout_entry& entry) {
    if (entry.type_text && entry.type_text->size() != 1) {
        print_err(ctx, "Parsing type identifier '%s' failed for segment %i\n",
                  std::string(*entry.type_text).c_str(), parse.segment_number);
        return false;
    }
    std::optional<char> type;
    if (entry.type_text)
        type = entry.type_text->front();
    if (parse.device_feature)
        type = 'e';
    const int64_t page_size = apply_multiplier(ctx, entry, type);
    if (!type) {
        print_err(ctx, "No valid type for segment %d\n\n", parse.segment_number);
        return false;
    }
    if (!entry_is_placeable(ctx, parse, entry, page_size))
        return false;
    append_entry(ctx, parse, entry, page_size, *type);
    return true;
}

// After a segment a "," leads to the next entry. After a dropped entry reading resumes right
// where it ended: a "," there ends the layout, a "/" may start the next block.
void read_block_entries(dfuse_context& ctx, layout_cursor& cursor, layout_parse& parse) {
    layout_entry entry;
    while (read_entry(cursor, entry)) {
        ++parse.segment_number;
        if (add_entry(ctx, parse, entry))
            cursor.skip(',');
    }
}

} // namespace

segment_list parse_memory_layout(dfuse_context& ctx, const char* text) {
    const std::string_view layout(text);
    const std::optional<std::string_view> name = read_name(layout);
    if (!name) {
        print_err(ctx, "Could not read name, sscanf returned %d\n", layout.empty() ? -1 : 0);
        return nullptr;
    }
    print_out(ctx, "DfuSe interface name: \"%s\"\n", std::string(*name).c_str());

    layout_parse parse;
    parse.device_feature = *name == "Device Feature";
    layout_cursor cursor{layout, 1 + name->size()};
    while (read_block_start(ctx, cursor, parse.running_address))
        read_block_entries(ctx, cursor, parse);
    return std::move(parse.segments);
}

const memory_segment* find_segment(const memory_segment* list, uint32_t address) {
    for (const memory_segment* segment = list; segment; segment = segment->next_segment.get())
        if (segment->first_address <= address && address <= segment->last_address)
            return segment;
    return nullptr;
}

memory_segment* find_segment(memory_segment* list, uint32_t address) {
    return const_cast<memory_segment*>(
        find_segment(static_cast<const memory_segment*>(list), address));
}

uint32_t segment_page_start(const memory_segment& segment, uint32_t address) {
    return address & (0u - static_cast<uint32_t>(segment.page_size));
}

int add_segment(segment_list& list, const memory_segment& segment) {
    segment_list* end = &list;
    while (*end)
        end = &(*end)->next_segment;
    *end = std::make_unique<memory_segment>(segment.first_address, segment.last_address,
                                            segment.page_size, segment.access);
    return 0;
}

void free_segment_list(segment_list& list) {
    list.reset();
}

namespace {

constexpr uint16_t GD32VF103_VENDOR_ID = 0x28e9;
constexpr uint16_t GD32VF103_PRODUCT_ID = 0x0189;
constexpr uint32_t GD32VF103_FLASH_ADDRESS = 0x08000000;
constexpr int32_t GD32VF103_PAGE_SIZE = 1024;

// The serial string of a GD32VF103 is its part number's tail: "3", the flash size letter, "J".
bool is_gd32vf103(const dfu_interface& dif) {
    const std::string& serial = dif.serial_name;
    return dif.vendor_id == GD32VF103_VENDOR_ID && dif.product_id == GD32VF103_PRODUCT_ID &&
           dif.alt_setting == 0 && serial.size() == 4 && serial[0] == '3' && serial[3] == 'J';
}

uint32_t gd32vf103_page_count(dfuse_context& ctx, char size_letter) {
    switch (size_letter) {
    case '4':
        return 16;
    case '6':
        return 32;
    case '8':
        return 64;
    case 'B':
        return 128;
    default:
        print_err(ctx, "Unknown flash size '%c' in part number; defaulting to 128KB.\n",
                  size_letter);
        return 128;
    }
}

} // namespace

void fixup_dfuse_layout(dfuse_context& ctx, const dfu_interface& dif, segment_list& layout) {
    if (!is_gd32vf103(dif))
        return;
    print_out(ctx, "Found GD32VF103, which reports a bad page size and count for its internal "
                   "memory.\n");
    memory_segment* const flash = find_segment(layout.get(), GD32VF103_FLASH_ADDRESS);
    if (!flash) {
        print_err(ctx, "Could not fix GD32VF103 layout because there is no segment at 0x%08x\n",
                  GD32VF103_FLASH_ADDRESS);
        return;
    }
    const uint32_t page_count = gd32vf103_page_count(ctx, dif.serial_name[2]);
    flash->page_size = GD32VF103_PAGE_SIZE;
    flash->last_address = flash->first_address + page_count * GD32VF103_PAGE_SIZE - 1;
    print_out(ctx, "Fixed layout based on part number: page size %d, count %d.\n",
              GD32VF103_PAGE_SIZE, static_cast<int32_t>(page_count));
}
