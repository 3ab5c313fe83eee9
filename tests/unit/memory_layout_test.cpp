// SPDX-License-Identifier: MIT
// The DfuSe memory layout read from an interface string, its lookups and the GD32VF103 fix-up.
#include "dfuse/memory_layout.h"
#include "support/capture.h"
#include "usb/dfu_interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Feeds interface strings and USB device records to the DfuSe layout functions, then compares the
// resulting segment lists and the text printed on both streams with expected values. rows_of
// flattens a linked list into plain rows and list_of builds a list from rows, so tests compare
// vectors instead of walking pointers. Parser tests go through parse, and fix-up tests through a
// fixture that holds the device record; both capture output while the tested function runs. Last
// addresses are inclusive and page sizes are in bytes. Messages are compared as whole strings, so
// rewording one in the tested code breaks tests here.
struct segment_row {
    uint32_t first, last;
    int32_t page_size;
    uint32_t access;

    // Lets EXPECT_EQ compare vectors of rows. Access counts as well, so a correct range with wrong
    // permission bits still fails.
    bool operator==(const segment_row& other) const {
        return first == other.first && last == other.last && page_size == other.page_size &&
               access == other.access;
    }
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the namespace of segment_row. std::hex sticks to the stream, hence std::dec before
// the page size and access.
std::ostream& operator<<(std::ostream& out, const segment_row& row) {
    return out << std::hex << "{0x" << row.first << "-0x" << row.last << std::dec << " page "
               << row.page_size << " access " << row.access << "}";
}

using segments = std::vector<segment_row>;

// Borrows the list and copies its values, so the rows stay valid after the list is released. A
// null list gives no rows.
segments rows_of(const memory_segment* list) {
    segments rows;
    for (const memory_segment* s = list; s; s = s->next_segment.get())
        rows.push_back({s->first_address, s->last_address, s->page_size, s->access});
    return rows;
}

// Relies on add_segment appending: the lookup test addresses entries by their position in `rows`.
segment_list list_of(const segments& rows) {
    segment_list list;
    for (const segment_row& row : rows)
        add_segment(list, memory_segment(row.first, row.last, row.page_size, row.access));
    return list;
}

struct layout_outcome {
    segments parsed; // empty exactly when the parser returned null
    std::string out;
    std::string err;
};

// Parses a copy of `text` that ends its own allocation, so that AddressSanitizer catches any read
// past the terminating NUL.
layout_outcome parse(const std::string& text, int32_t verbose = 0) {
    const auto exact = std::make_unique<char[]>(text.size() + 1);
    // size() leaves out the terminator, so the extra byte copies the NUL that c_str() guarantees.
    std::memcpy(exact.get(), text.c_str(), text.size() + 1);
    dfuse_context ctx;
    ctx.verbose = verbose;
    // Has to be constructed before the parser runs, or the name line and warnings would miss the
    // capture.
    const output_capture capture;
    const segment_list list = parse_memory_layout(ctx, exact.get());
    return {rows_of(list.get()), capture.stdout_text(), capture.stderr_text()};
}

// The name is expected verbatim, including trailing spaces: "@Internal Flash  /..." keeps both
// spaces before the slash.
std::string name_line(const std::string& name) {
    return "DfuSe interface name: \"" + name + "\"\n";
}

// One string with its expected segments and exact stderr text. Empty `expected` means the parser
// has to return null.
struct layout_case {
    const char* what;
    std::string text;
    segments expected;
    std::string err;
};

// One `name` serves the whole table, so the strings in a table must share the same text between
// '@' and the first slash. With verbose at 0, stdout must hold the name line and nothing else,
// even when segments were found.
void expect_layouts(const std::vector<layout_case>& cases, const std::string& name) {
    for (const layout_case& row : cases) {
        const layout_outcome outcome = parse(row.text);
        EXPECT_EQ(outcome.parsed, row.expected) << row.what << ": " << row.text;
        EXPECT_EQ(outcome.err, row.err) << row.what << ": " << row.text;
        EXPECT_EQ(outcome.out, name_line(name)) << row.what << ": " << row.text;
    }
}

// What type 'g' gives: its code is 0x67, whose low three bits are all set.
constexpr uint32_t all = SEGMENT_READABLE | SEGMENT_ERASABLE | SEGMENT_WRITEABLE;

// Runs in a block follow each other without gaps: 04*016Kg covers 4 x 16384 = 0x10000 bytes, so
// 01*064Kg starts at 0x08010000. A new address between slashes replaces the running one. Numbers
// are decimal despite leading zeros, so 016K is 16384.
TEST(MemoryLayout, EntriesOfTheGrammar) {
    // Access is the type character's low three bits: 'f' is 0x66, giving 6, erasable and
    // writeable, while a space is 0x20 and gives 0. If a letter up to 'g' stands where the
    // multiplier belongs and nothing follows, it becomes the type and the size is in bytes: 8*16g
    // is 128 bytes, ending at 0x0800007F. If a type does follow, as in 4ab, the 'a' is dropped
    // with a warning and 'b' sets the access.
    expect_layouts(
        {
            {"the device's flash",
             "@Internal Flash  /0x08000000/256*002Kg",
             {{0x08000000, 0x0807FFFF, 2048, all}},
             ""},
            {"three runs of pages",
             "@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg",
             {{0x08000000, 0x0800FFFF, 16384, all},
              {0x08010000, 0x0801FFFF, 65536, all},
              {0x08020000, 0x080FFFFF, 131072, all}},
             ""},
            {"each block restarts the address",
             "@Internal Flash  /0x08000000/2*1Ka/0x20000000/1*4Kg",
             {{0x08000000, 0x080007FF, 1024, SEGMENT_READABLE},
              {0x20000000, 0x20000FFF, 4096, all}},
             ""},
            {"megabytes",
             "@Internal Flash  /0xC0000000/2*1Mg",
             {{0xC0000000, 0xC01FFFFF, 1048576, all}},
             ""},
            {"bytes",
             "@Internal Flash  /0x20000000/3*100Bf",
             {{0x20000000, 0x2000012B, 100, SEGMENT_ERASABLE | SEGMENT_WRITEABLE}},
             ""},
            {"white space and a sign before the numbers",
             "@Internal Flash  /0x0/ +2*\t4Ka",
             {{0, 0x1FFF, 4096, SEGMENT_READABLE}},
             ""},
            {"any type character gives its low three bits",
             "@Internal Flash  /0x0/1*1K7,1*1K ",
             {{0, 0x3FF, 1024, all}, {0x400, 0x7FF, 1024, 0}},
             ""},
            {"a trailing comma",
             "@Internal Flash  /0x08000000/1*1Kg,",
             {{0x08000000, 0x080003FF, 1024, all}},
             ""},
            {"a space as multiplier",
             "@Internal Flash  /0x1FFFF800/01*016 e",
             {{0x1FFFF800, 0x1FFFF80F, 16, SEGMENT_READABLE | SEGMENT_WRITEABLE}},
             "Non-valid multiplier ' ', assuming bytes\n"},
            {"a type letter as multiplier",
             "@Internal Flash  /0x08000000/8*16g",
             {{0x08000000, 0x0800007F, 16, all}},
             "Non-valid multiplier 'g', interpreted as type identifier instead\n"},
            {"a type letter as multiplier before a type",
             "@Internal Flash  /0x0/1*4ab",
             {{0, 3, 4, SEGMENT_ERASABLE}},
             "Non-valid multiplier 'a', assuming bytes\n"},
            {"a letter beyond g is no type",
             "@Internal Flash  /0x0/2*16h",
             {},
             "Non-valid multiplier 'h', assuming bytes\nNo valid type for segment 1\n\n"},
        },
        "Internal Flash  ");
}

// After an entry is dropped for its type, reading resumes at a slash but not at a comma. In
// "2*1Kg,2*1Kge,2*1Kg" the first segment is kept, the second is reported and the third is never
// read, whereas "2*1Kge/0x20000000/1*1Kg" still yields the block at 0x20000000. Segment numbers in
// messages start at 1.
TEST(MemoryLayout, DroppedEntries) {
    expect_layouts(
        {
            {"two type characters, then a comma",
             "@Flash/0x08000000/2*1Kge,2*1Kg",
             {},
             "Parsing type identifier 'ge' failed for segment 1\n"},
            {"a comma after a dropped entry ends the layout",
             "@Flash/0x08000000/2*1Kg,2*1Kge,2*1Kg",
             {{0x08000000, 0x080007FF, 1024, all}},
             "Parsing type identifier 'ge' failed for segment 2\n"},
            {"a block after a dropped entry is read",
             "@Flash/0x08000000/2*1Kge/0x20000000/1*1Kg",
             {{0x20000000, 0x200003FF, 1024, all}},
             "Parsing type identifier 'ge' failed for segment 1\n"},
            {"no type", "@Flash/0x08000000/2*1K", {}, "No valid type for segment 1\n\n"},
            {"no type, then a comma",
             "@Flash/0x08000000/2*1K,2*1Kg",
             {},
             "No valid type for segment 1\n\n"},
            {"no type, then a block",
             "@Flash/0x08000000/2*1K/0x0/1*1Kb",
             {{0, 0x3FF, 1024, SEGMENT_ERASABLE}},
             "No valid type for segment 1\n\n"},
            {"a comma as multiplier",
             "@Flash/0x08000000/1*1,/0x0/1*1Kg",
             {{0, 0x3FF, 1024, all}},
             "Non-valid multiplier ',', assuming bytes\nNo valid type for segment 1\n\n"},
        },
        "Flash");
}

// Under this name the type is optional and does not affect access: "004Bg" gives readable and
// writeable although 'g' elsewhere gives all three bits. A 'g' in the multiplier's place is
// therefore not taken as a type but reported as a bad multiplier, with bytes assumed. Two type
// characters still drop the entry.
TEST(MemoryLayout, DeviceFeatureEntriesAreReadableAndWriteable) {
    constexpr uint32_t rw = SEGMENT_READABLE | SEGMENT_WRITEABLE;
    expect_layouts(
        {
            {"no type",
             "@Device Feature/0xFFFF0000/01*004B",
             {{0xFFFF0000, 0xFFFF0003, 4, rw}},
             ""},
            {"another type",
             "@Device Feature/0xFFFF0000/01*004Bg",
             {{0xFFFF0000, 0xFFFF0003, 4, rw}},
             ""},
            {"a type letter as multiplier",
             "@Device Feature/0xFFFF0000/01*004g",
             {{0xFFFF0000, 0xFFFF0003, 4, rw}},
             "Non-valid multiplier 'g', assuming bytes\n"},
            {"two type characters",
             "@Device Feature/0xFFFF0000/01*004Bge",
             {},
             "Parsing type identifier 'ge' failed for segment 1\n"},
        },
        "Device Feature");
}

// The limits are tested from both sides. 2097152K is 2^31, one more than int32 holds, while
// 2097151K is 2147482624 and ends at 0x7FFFFBFF. Four pages of 2^30 bytes need 2^32 and are
// refused; three fit. One 4K page at 0xFFFFF000 ends exactly at 0xFFFFFFFF, which leaves no
// address for the segment after it.
TEST(MemoryLayout, NumbersThatDoNotFitNeverWrap) {
    // An empty entry, with zero pages or zero-byte pages, adds no segment, prints nothing and
    // leaves the running address alone: in "1*1Kg,4*0Kg,1*2Ka" the last segment starts at 0x400.
    // Negative entries are reported with the numbers as written, before the multiplier, so -4K
    // shows as size -4. An address that is too large ends the parse but keeps the segments already
    // found.
    expect_layouts(
        {
            {"address beyond 32 bits",
             "@Flash/0x1FFFFFFFF/1*1Kg",
             {},
             "Memory block address 0x1FFFFFFFF does not fit in 32 bits; rest of the layout "
             "ignored\n"},
            {"a later address beyond 32 bits",
             "@Flash/0x0/1*1Kg/0x100000000/1*1Kg",
             {{0, 0x3FF, 1024, all}},
             "Memory block address 0x100000000 does not fit in 32 bits; rest of the layout "
             "ignored\n"},
            {"count beyond int32",
             "@Flash/0x0/2147483648*1Bg",
             {},
             "Page count or size of segment 1 out of range; segment ignored\n"},
            {"huge size",
             "@Flash/0x0/1*99999999999999999999999Bg",
             {},
             "Page count or size of segment 1 out of range; segment ignored\n"},
            {"huge negative size",
             "@Flash/0x0/1*-99999999999999999999999Bg",
             {},
             "Page count or size of segment 1 out of range; segment ignored\n"},
            {"size times multiplier beyond int32",
             "@Flash/0x0/1*2097152Kg",
             {},
             "Page size of segment 1 out of range; segment ignored\n"},
            {"largest page size", "@Flash/0x0/1*2097151Kg", {{0, 0x7FFFFBFF, 2147482624, all}}, ""},
            {"count times size beyond 32 bits",
             "@Flash/0x0/4*1073741824Bg",
             {},
             "Segment 1 does not fit in the 32-bit address space; segment ignored\n"},
            {"three gibibytes",
             "@Flash/0x0/3*1073741824Bg",
             {{0, 0xBFFFFFFF, 1073741824, all}},
             ""},
            {"end past 0xFFFFFFFF",
             "@Flash/0xFFFFF000/2*4Kg",
             {},
             "Segment 1 does not fit in the 32-bit address space; segment ignored\n"},
            {"a segment after one that ends at 0xFFFFFFFF",
             "@Flash/0xFFFFF000/1*4Kg,1*1Bg",
             {{0xFFFFF000, 0xFFFFFFFF, 4096, all}},
             "Segment 2 does not fit in the 32-bit address space; segment ignored\n"},
            {"zero pages", "@Flash/0x0/0*1Kg", {}, ""},
            {"zero pages, then a segment at the same address",
             "@Flash/0x08000000/0*2Kg,256*002Kg",
             {{0x08000000, 0x0807FFFF, 2048, all}},
             ""},
            {"pages of zero bytes between two segments",
             "@Flash/0x0/1*1Kg,4*0Kg,1*2Ka",
             {{0, 0x3FF, 1024, all}, {0x400, 0xBFF, 2048, 1}},
             ""},
            {"negative count",
             "@Flash/0x0/-1*1Kg",
             {},
             "Segment 1 is negative (count -1, size 1); segment ignored\n"},
            {"negative size, then a comma",
             "@Flash/0x0/1*-4Kg,1*1Kg",
             {},
             "Segment 1 is negative (count 1, size -4); segment ignored\n"},
        },
        "Flash");
}

// Each string has a valid name but breaks off or goes wrong before its first entry is complete.
// The address needs a lower-case "0x" directly after the slash, so "0X0" and " 0x08000000" are
// refused.
TEST(MemoryLayout, TruncatedStringsGiveNoSegments) {
    const char* const cases[] = {
        "@Flash",
        "@Flash/",
        "@Flash/0",
        "@Flash/0x",
        "@Flash/0x/",
        "@Flash/0x0800",
        "@Flash/0x08000000",
        "@Flash/0xg/1*1Kg",
        "@Flash/0X0/1*1Kg",
        "@Flash/0x08000000/",
        "@Flash/0x08000000/4",
        "@Flash/0x08000000/4*",
        "@Flash/0x08000000/4*16",
        "@Flash/0x08000000/*16Kg",
        "@Flash/0x08000000/4*Kg",
        "@Flash/0x08000000/-*1Kg",
        "@Flash/0x08000000/4+16Kg",
        "@Flash/ 0x08000000/4*16Kg",
    };
    for (const char* text : cases) {
        const layout_outcome outcome = parse(text);
        EXPECT_TRUE(outcome.parsed.empty()) << text;
        // Broken structure ends the parse silently. "4*16" without a multiplier gives no message,
        // unlike "2*1K", which has one and is reported for its missing type.
        EXPECT_EQ(outcome.err, "") << text;
        EXPECT_EQ(outcome.out, name_line("Flash")) << text;
    }
}

// A layout needs '@' as its very first character and at least one name character before the slash;
// otherwise the valid entries behind it are not read either.
TEST(MemoryLayout, WithoutANameNothingIsRead) {
    struct case_row {
        const char* text;
        // The number quoted in the message: -1 for an empty string, 0 when there is text but no
        // name could be taken from it.
        int fields_read;
    };
    const case_row cases[] = {
        {"", -1}, {"Flash/0x0/1*1Kg", 0}, {"@/0x0/1*1Kg", 0}, {"@", 0}, {" @Flash/0x0/1*1Kg", 0},
    };
    for (const case_row& row : cases) {
        const layout_outcome outcome = parse(row.text);
        EXPECT_TRUE(outcome.parsed.empty()) << row.text;
        // The name line depends on a name having been read, so stdout stays empty here.
        EXPECT_EQ(outcome.out, "") << row.text;
        EXPECT_EQ(outcome.err,
                  "Could not read name, sscanf returned " + std::to_string(row.fields_read) + "\n")
            << row.text;
    }
}

// Input length must not matter: names, entry lists and digit runs of thousands of characters go
// through without a fixed limit cutting them short.
TEST(MemoryLayout, LongStringsWithoutStructure) {
    const std::string name(5000, 'A');
    EXPECT_EQ(parse("@" + name).out, name_line(name));

    std::string entries = "@Flash/0x0/";
    // One-byte segments make the addresses easy to check: entry i covers just address i, so the
    // last of the thousand is 999 to 999.
    for (int i = 0; i < 1000; ++i)
        entries += "1*1Bg,";
    const layout_outcome outcome = parse(entries);
    ASSERT_EQ(outcome.parsed.size(), 1000u);
    EXPECT_EQ(outcome.parsed.back(), (segment_row{999, 999, 1, all}));

    EXPECT_TRUE(parse("@Flash/0x0/1*" + std::string(5000, '9')).parsed.empty());
    // Leading zeros do not count towards the 32-bit limit. The address is 1, and 1024 bytes from
    // there end at 0x400.
    EXPECT_EQ(parse("@Flash/0x" + std::string(5000, '0') + "1/1*1Kg").parsed,
              (segments{{1, 0x400, 1024, all}}));
}

// Any segment listing depends on verbose being set; the lines follow the name line in list order.
TEST(MemoryLayout, VerboseListsEverySegment) {
    const layout_outcome outcome =
        parse("@Internal Flash  /0x08000000/256*002Kg,01*016 e,2*1Kc/0x0/3*1073741824Bb", 1);
    // Count, size and total are padded to 3, 4 and 5 columns, and wider values push the line out
    // instead of being cut. The last total, 3 x 1073741824 = 3221225472, is beyond int32 and must
    // not print as negative. Type 'e' is 0x65, low bits 5, shown as "rw"; 'c' has low bits 3,
    // shown as "re".
    EXPECT_EQ(outcome.out, name_line("Internal Flash  ") +
                               "Memory segment at 0x08000000 256 x 2048 = 524288 (rew)\n"
                               "Memory segment at 0x08080000   1 x   16 =    16 (rw)\n"
                               "Memory segment at 0x08080010   2 x 1024 =  2048 (re)\n"
                               "Memory segment at 0x00000000   3 x 1073741824 = 3221225472 (e)\n");
}

// Both ends of a range belong to it, including 0xFFFFFFFF, where a comparison against last + 1
// would wrap to 0. The third entry lies inside the second, so 0x08018000 has two candidates and
// the earlier one in the list wins.
TEST(SegmentLookup, BoundariesAndListOrder) {
    const segment_list list = list_of({{0x08000000, 0x0800FFFF, 16384, all},
                                       {0x08010000, 0x0801FFFF, 65536, all},
                                       {0x08018000, 0x08018FFF, 4096, SEGMENT_READABLE},
                                       {0xFFFFFF00, 0xFFFFFFFF, 256, all}});
    struct case_row {
        uint32_t address;
        int index; // -1: no entry
    };
    const case_row cases[] = {
        {0x07FFFFFF, -1}, {0x08000000, 0}, {0x0800FFFF, 0},  {0x08010000, 1},
        {0x08018000, 1},  {0x0801FFFF, 1}, {0x08020000, -1}, {0xFFFFFEFF, -1},
        {0xFFFFFF00, 3},  {0xFFFFFFFF, 3}, {0, -1},
    };
    // Node addresses are collected because a lookup has to return the list's own entry, not an
    // equal copy.
    std::vector<const memory_segment*> entries;
    for (const memory_segment* s = list.get(); s; s = s->next_segment.get())
        entries.push_back(s);
    for (const case_row& row : cases) {
        const memory_segment* const expected = row.index < 0 ? nullptr : entries[row.index];
        // The cast selects the overload for const lists; the check below it uses the mutable one.
        // Both must agree.
        EXPECT_EQ(find_segment(static_cast<const memory_segment*>(list.get()), row.address),
                  expected)
            << std::hex << row.address;
        EXPECT_EQ(find_segment(list.get(), row.address), expected) << std::hex << row.address;
    }
    // An empty list is a null pointer, and looking something up in it is valid.
    EXPECT_EQ(find_segment(static_cast<const memory_segment*>(nullptr), 0x08000000), nullptr);
}

TEST(SegmentList, AddingCopiesWithoutSuccessorsAndFreeingEmpties) {
    segment_list source = list_of({{1, 2, 1, all}, {3, 4, 1, all}});
    segment_list list;
    // The first source node still has a successor. If adding copied it too, the list would end up
    // with three rows instead of two.
    EXPECT_EQ(add_segment(list, *source), 0);
    EXPECT_EQ(add_segment(list, *source->next_segment), 0);
    EXPECT_EQ(rows_of(list.get()), (segments{{1, 2, 1, all}, {3, 4, 1, all}}));
    // The source keeps its own nodes; the new list must not share them.
    EXPECT_NE(list.get(), source.get());
    free_segment_list(list);
    EXPECT_EQ(list, nullptr);
}

// Destroying a chain of unique_ptr nodes by default nests one destructor call per node, which for
// a million nodes can exhaust the stack. Releasing the list therefore has to detach nodes one at a
// time.
TEST(SegmentList, ALongListIsReleasedWithoutDeepRecursion) {
    segment_list list;
    for (uint32_t i = 0; i < 1000000; ++i) {
        auto head = std::make_unique<memory_segment>(i, i, 1, all);
        // The old chain moves under the new head before `list` is overwritten; the other way
        // round, the assignment would destroy it. Prepending puts the highest address first, which
        // does not matter here.
        head->next_segment = std::move(list);
        list = std::move(head);
    }
    free_segment_list(list);
    EXPECT_EQ(list, nullptr);
}

struct fixup_outcome {
    segments layout;
    std::string out;
    std::string err;
};

// Holds a device record that the fix-up accepts, so a test changes just the fields it is about.
// GoogleTest creates a fresh fixture for each test, but changes made inside a test's loop carry
// over to the next row.
class GD32VF103Fixup : public testing::Test {
  protected:
    dfu_interface record;

    void SetUp() override {
        record.vendor_id = 0x28e9;
        record.product_id = 0x0189;
        record.alt_setting = 0;
        // Four characters, starting with '3' and ending with 'J'. The third gives the flash size;
        // the second may vary, as "3CBJ" shows.
        record.serial_name = "3x8J";
    }

    // Builds a new list per call, because the fix-up edits the layout in place and one row's
    // result must not feed the next.
    fixup_outcome fix(const segments& rows) const {
        segment_list layout = list_of(rows);
        dfuse_context ctx;
        const output_capture capture;
        fixup_dfuse_layout(ctx, record, layout);
        return {rows_of(layout.get()), capture.stdout_text(), capture.stderr_text()};
    }
};

// Expected whenever the device matches, even if the layout then has no entry to fix.
const std::string found_line =
    "Found GD32VF103, which reports a bad page size and count for its internal memory.\n";

// What the device reports: the right start, wrong pages.
const segments reported = {{0x08000000, 0x0803FFFF, 2048, all}};

// Pages become 1024 bytes, so the count equals the size in KiB: '8' gives 64 pages, and 0x08000000
// + 64 x 1024 - 1 is 0x0800FFFF. The code is case-sensitive, so 'b' is unknown and falls back to
// 128 pages with a warning, the same count that 'B' gives without one.
TEST_F(GD32VF103Fixup, ThePartNumberGivesThePageCount) {
    struct case_row {
        const char* serial;
        uint32_t last;
        int pages;
        std::string err;
    };
    const case_row cases[] = {
        {"3x4J", 0x08003FFF, 16, ""},
        {"3x6J", 0x08007FFF, 32, ""},
        {"3x8J", 0x0800FFFF, 64, ""},
        {"3CBJ", 0x0801FFFF, 128, ""},
        {"3xZJ", 0x0801FFFF, 128, "Unknown flash size 'Z' in part number; defaulting to 128KB.\n"},
        {"3xbJ", 0x0801FFFF, 128, "Unknown flash size 'b' in part number; defaulting to 128KB.\n"},
    };
    for (const case_row& row : cases) {
        record.serial_name = row.serial;
        const fixup_outcome outcome = fix(reported);
        EXPECT_EQ(outcome.layout, (segments{{0x08000000, row.last, 1024, all}})) << row.serial;
        EXPECT_EQ(outcome.out, found_line +
                                   "Fixed layout based on part number: page size 1024, "
                                   "count " +
                                   std::to_string(row.pages) + ".\n")
            << row.serial;
        EXPECT_EQ(outcome.err, row.err) << row.serial;
    }
}

// The entry is found by containing 0x08000000, not by starting there or coming first. Its own
// start is kept and the new length is counted from it: 0x07FFF000 + 0x10000 - 1 = 0x0800EFFF.
TEST_F(GD32VF103Fixup, OnlyTheEntryHoldingTheFlashStartChanges) {
    const fixup_outcome outcome =
        fix({{0x20000000, 0x20007FFF, 1024, all}, {0x07FFF000, 0x08FFFFFF, 4096, all}});
    EXPECT_EQ(outcome.layout,
              (segments{{0x20000000, 0x20007FFF, 1024, all}, {0x07FFF000, 0x0800EFFF, 1024, all}}));
}

// A recognised device without an entry at the flash start gets an error message, and no segment is
// added to make up for it.
TEST_F(GD32VF103Fixup, WithoutAFlashEntryTheLayoutStaysAsItIs) {
    const segments rows = {{0x20000000, 0x20007FFF, 1024, all}};
    const fixup_outcome outcome = fix(rows);
    EXPECT_EQ(outcome.layout, rows);
    EXPECT_EQ(outcome.out, found_line);
    EXPECT_EQ(outcome.err,
              "Could not fix GD32VF103 layout because there is no segment at 0x08000000\n");
}

// Each row departs from the accepted record in one condition, so a check that went missing would
// show up in its own row. The serial must be exactly four characters long; "3x8J0" fails although
// it begins with a valid one.
TEST_F(GD32VF103Fixup, OtherDevicesAreLeftAlone) {
    struct case_row {
        const char* what;
        uint16_t vendor, product;
        uint8_t alt;
        const char* serial;
    };
    const case_row cases[] = {
        {"another vendor", 0x0483, 0x0189, 0, "3x8J"},
        {"another product", 0x28e9, 0xdf11, 0, "3x8J"},
        {"another alternate setting", 0x28e9, 0x0189, 1, "3x8J"},
        {"no serial", 0x28e9, 0x0189, 0, ""},
        {"serial too long", 0x28e9, 0x0189, 0, "3x8J0"},
        {"serial too short", 0x28e9, 0x0189, 0, "38J"},
        {"first character", 0x28e9, 0x0189, 0, "4x8J"},
        {"fourth character", 0x28e9, 0x0189, 0, "3x8K"},
    };
    for (const case_row& row : cases) {
        // All four fields are set again for each row, so nothing is left over from the row before.
        record.vendor_id = row.vendor;
        record.product_id = row.product;
        record.alt_setting = row.alt;
        record.serial_name = row.serial;
        const fixup_outcome outcome = fix(reported);
        // A wrongly matched device would show up here as 1024-byte pages in place of the reported
        // 2048.
        EXPECT_EQ(outcome.layout, reported) << row.what;
        EXPECT_EQ(outcome.out, "") << row.what;
        EXPECT_EQ(outcome.err, "") << row.what;
    }
}

} // namespace
