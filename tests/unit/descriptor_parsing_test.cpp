// SPDX-License-Identifier: MIT
// The byte-level readers of probing: the functional-descriptor search in class-specific
// descriptor lists, the string conversion and the quirk table.
#include "support/capture.h"
#include "usb/functional_descriptor.h"
#include "usb/quirks.h"
#include "usb/string_descriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// What one search produced: its return value, the whole nine-byte output buffer and whatever it
// printed to standard error.
struct search_result {
    bool found;
    bytes descriptor;
    std::string err;
};

// Searches a copy of `list` that sits at the very end of its own allocation, so that
// AddressSanitizer catches any read past it.
search_result search(const bytes& list) {
    const auto exact = std::make_unique<uint8_t[]>(list.size());
    std::copy(list.begin(), list.end(), exact.get());
    // The buffer starts as zeros, so the bytes a short descriptor leaves unwritten show up as
    // zeros in the expected rows.
    bytes descriptor(DFU_FUNCTIONAL_DESCRIPTOR_SIZE, 0);
    probe_context ctx;
    // The capture has to exist before the search runs, or a message from it would be missed.
    const output_capture capture;
    const bool found = find_functional_descriptor(ctx, exact.get(), static_cast<int>(list.size()),
                                                  descriptor.data());
    return {found, descriptor, capture.stderr_text()};
}

// Each entry starts with its length and type, and the walk moves on by the length. In the second
// row the 4 of the first entry leads to offset 4, where type 0x21 is found. A descriptor of twelve
// bytes is cut to nine but keeps 12 in its length byte, and one that claims nine with five present
// yields those five. With length 200 the next step falls outside the list, so the 0x21 at offset 3
// is not taken for a descriptor.
TEST(FunctionalDescriptorSearch, CopiesAtMostNineBytesAndNeverPastTheList) {
    const bytes other = {4, 0x24, 1, 2};
    struct case_row {
        const char* what;
        bytes list;
        bool found;
        bytes expected;
    };
    const case_row cases[] = {
        {"nine bytes",
         {9, 0x21, 0x0b, 0xe8, 0x03, 0x00, 0x08, 0x1a, 0x01},
         true,
         {9, 0x21, 0x0b, 0xe8, 0x03, 0x00, 0x08, 0x1a, 0x01}},
        {"after another descriptor",
         {4, 0x24, 1, 2, 7, 0x21, 1, 2, 3, 4, 5},
         true,
         {7, 0x21, 1, 2, 3, 4, 5, 0, 0}},
        {"six bytes", {6, 0x21, 1, 2, 3, 4}, true, {6, 0x21, 1, 2, 3, 4, 0, 0, 0}},
        {"twelve bytes, cut to nine",
         {12, 0x21, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         true,
         {12, 0x21, 1, 2, 3, 4, 5, 6, 7}},
        {"cut off at the end of the list",
         {9, 0x21, 1, 2, 3},
         true,
         {9, 0x21, 1, 2, 3, 0, 0, 0, 0}},
        {"length past the end skips out", {200, 0x24, 9, 0x21}, false, bytes(9, 0)},
        {"a single byte is not searched", {9}, false, bytes(9, 0)},
        {"empty list", {}, false, bytes(9, 0)},
        {"no functional descriptor", other, false, bytes(9, 0)},
    };
    for (const case_row& row : cases) {
        const search_result result = search(row.list);
        EXPECT_EQ(result.found, row.found) << row.what;
        EXPECT_EQ(result.descriptor, row.expected) << row.what;
        // Shortened, empty and unsuccessful searches must all be silent; only the zero length in
        // the next test prints something.
        EXPECT_EQ(result.err, "") << row.what;
    }
}

// A length of zero would leave the walk on the same entry forever. It has to stop there with a
// message, even though a complete descriptor follows at offset 6.
TEST(FunctionalDescriptorSearch, AZeroLengthByteStopsTheWalk) {
    const search_result result = search({4, 0x24, 1, 2, 0, 0x21, 9, 0x21, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(result.found);
    EXPECT_EQ(result.err, "Invalid descriptor list\n");
}

// Two payload bytes form one code unit, low byte first: 0x20 0xac is 0xac20, too large for one
// byte, and becomes '?', while 0xe9 0x00 stays the single byte 0xe9. A zero unit ends the text
// even when more characters follow.
TEST(StringConversion, OneCharacterPerCodeUnit) {
    struct case_row {
        const char* what;
        bytes payload;
        std::string text;
    };
    const case_row cases[] = {
        {"ascii", {'D', 0, 'F', 0, 'U', 0}, "DFU"},
        {"above 0xff", {'a', 0, 0x20, 0xac, 'b', 0}, "a?b"},
        {"latin-1 kept", {0xe9, 0, 'x', 0}, "\xe9x"},
        {"odd count drops the last byte", {'a', 0, 'b'}, "a"},
        {"ends at a NUL character", {'a', 0, 0, 0, 'b', 0}, "a"},
        {"nothing", {}, ""},
    };
    for (const case_row& row : cases)
        EXPECT_EQ(
            string_descriptor_to_text(row.payload.data(), static_cast<int>(row.payload.size())),
            row.text)
            << row.what;
}

// Here each byte is a character of its own. The first call ends through its count of 3, the second
// through the zero at index 3, so the '4' behind it is not reached.
TEST(StringConversion, PlainBytesForByteSerials) {
    const bytes payload = {'1', '2', '3', 0, '4'};
    EXPECT_EQ(string_descriptor_bytes_to_text(payload.data(), 3), "123");
    EXPECT_EQ(string_descriptor_bytes_to_text(payload.data(), 5), "123");
}

// Rows that match stand beside near misses: for vendor 0x1d50 product 0x5117 matches and 0x5116
// does not, and 0x0908:0x02c5 matches with bcd 0 but not 1. Other entries disregard the bcd, as
// 0xffff for 0x0763 shows. The whole value is compared, so an extra quirk bit fails the test as
// well.
TEST(Quirks, TableRowsAndTheirEdges) {
    struct case_row {
        uint16_t vendor, product, bcd;
        uint16_t quirks;
    };
    const case_row cases[] = {
        {0x1d50, 0x5117, 0x1234, QUIRK_SHORT_POLL_WAIT},
        {0x1457, 0x5126, 0, QUIRK_SHORT_POLL_WAIT},
        {0x1d50, 0x5127, 0, 0},
        {0x1d50, 0x5116, 0, 0},
        {0x16c0, 0x076b, 0, QUIRK_SHORT_POLL_WAIT},
        {0x16c0, 0x076a, 0, 0},
        {0x0908, 0x02c5, 0x0000, QUIRK_SHORT_POLL_WAIT},
        {0x0908, 0x02c5, 0x0001, 0},
        {0x0763, 0x2806, 0xffff, QUIRK_SHORT_POLL_WAIT},
        {0x1eaf, 0x0003, 0x0200, QUIRK_ASSUME_DFU_1_1},
        {0x1eaf, 0x0003, 0x0201, 0},
        {0x28e9, 0x0189, 0, QUIRK_BYTE_SERIAL | QUIRK_GD32VF103_LAYOUT | QUIRK_BLIND_LEAVE},
        {0x0483, 0xdf11, 0x2200, 0},
    };
    for (const case_row& row : cases)
        EXPECT_EQ(get_quirks(row.vendor, row.product, row.bcd), row.quirks)
            << std::hex << row.vendor << ":" << row.product << " " << row.bcd;
}

} // namespace
