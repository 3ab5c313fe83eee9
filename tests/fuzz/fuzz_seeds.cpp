// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_seeds.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace {

using bytes = std::vector<uint8_t>;

// Builds an input piece by piece.
class builder {
  public:
    // The cast keeps only the low 8 bits, which le16 relies on when it passes its value unmasked.
    // It also means a counted piece must stay within 255 bytes: 300 would be written as 44 with
    // all 300 bytes still following.
    builder& u8(uint32_t value) {
        bytes_.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    builder& le16(uint32_t value) { return u8(value).u8(value >> 8); }
    // Low half first, so 0x08000000 is appended as 00 00 00 08.
    builder& le32(uint32_t value) { return le16(value).le16(value >> 16); }
    builder& raw(const bytes& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    // Adds neither a length nor a terminating NUL, so text without a count must come last or be
    // followed by something the reader can recognise.
    builder& text(const std::string& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    // A piece led by its length in one byte, as the descriptor target reads its pieces.
    builder& counted(const bytes& piece) { return u8(piece.size()).raw(piece); }
    builder& zeros(size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }
    bytes done() const { return bytes_; }

  private:
    bytes bytes_;
};

// --- USB descriptors ---

constexpr uint8_t DFU_ALT = 0x03; // the descriptor target's kind byte for a DFU alternate setting

// The length goes into the descriptor's first byte and also sets how many bytes are returned, so
// the two agree.
bytes functional_descriptor(uint8_t length, uint16_t version) {
    builder descriptor;
    descriptor.u8(length).u8(0x21).u8(0x0b).le16(255).le16(2048).le16(version);
    bytes raw = descriptor.done();
    // The fields above fill 9 bytes. A length of 7 cuts off the two version bytes, so the version
    // passed with it never reaches the seed; a length above 9 would pad with zeros.
    raw.resize(length);
    return raw;
}

bytes string_descriptor(const std::string& text) {
    builder descriptor;
    // The length covers this two-byte header and two bytes per character: "DFU" gives 8. Beyond
    // 126 characters it no longer fits in the byte.
    descriptor.u8(2 + 2 * text.size()).u8(0x03);
    // Each character becomes one 16-bit unit. The cast to uint8_t keeps a negative char from being
    // sign-extended into the high byte.
    for (const char c : text)
        descriptor.le16(static_cast<uint8_t>(c));
    return descriptor.done();
}

// String descriptor zero of a USB device: 4 bytes long, type 3, with the single language 0x0409,
// US English.
const bytes LANGUAGES{0x04, 0x03, 0x09, 0x04};
const std::string FLASH_LAYOUT = "@Internal Flash  /0x08000000/256*02Kg";

// Each descriptor carries its size twice, once as the count for the fuzz input's reader and once
// as its own first byte. "DFU" therefore starts 08 08 03.
bytes device_strings(const std::string& name) {
    return builder().counted(LANGUAGES).counted(string_descriptor(name)).done();
}

// The pieces carry no tags, so their order alone gives them meaning and one byte too many shifts
// all that follow. The counts nest: in after_other_descriptors the 2 is followed by two groups,
// each a 1, a kind byte and a counted piece. The functional descriptor moves from seed to seed:
// inside a group, in the leading piece, or after the groups.
std::vector<fuzz_seed> usb_descriptor_seeds() {
    // asks_device writes this descriptor's count by hand as 9, so that number must change with the
    // length given here.
    const bytes dfuse = functional_descriptor(9, 0x011a);
    return {
        {"in_altsetting", builder()
                              .counted({})
                              .u8(1)
                              .u8(1)
                              .u8(DFU_ALT)
                              .counted(dfuse)
                              .raw(device_strings(FLASH_LAYOUT))
                              .done()},
        {"in_configuration", builder()
                                 .counted(functional_descriptor(9, 0x0110))
                                 .u8(1)
                                 .u8(2)
                                 .u8(DFU_ALT)
                                 .counted({})
                                 .u8(DFU_ALT)
                                 .counted({})
                                 .raw(device_strings("TolvekStation"))
                                 .done()},
        {"after_other_descriptors", builder()
                                        .counted({})
                                        .u8(2)
                                        .u8(1)
                                        .u8(0x00)
                                        .counted({0x05, 0x24, 0x00, 0x10, 0x01})
                                        .u8(1)
                                        .u8(DFU_ALT)
                                        .counted(builder()
                                                     .raw({0x05, 0x24, 0x00, 0x10, 0x01})
                                                     .raw(functional_descriptor(7, 0x0100))
                                                     .done())
                                        .raw(device_strings("DFU"))
                                        .done()},
        {"asks_device", builder()
                            .counted({})
                            .u8(1)
                            .u8(1)
                            .u8(DFU_ALT)
                            .counted({})
                            .u8(9)
                            .raw(dfuse)
                            .raw(device_strings("@Option Bytes  /0x1FFFF800/01*016 e"))
                            .done()},
    };
}

// --- memory layout ---

std::vector<fuzz_seed> memory_layout_seeds() {
    // The low bit is a flag and the upper seven bits hold a letter: 'B' is 0x42, shifted 0x84,
    // with the flag 0x85.
    const uint8_t gd32_with_b = 0x01 | ('B' << 1);
    constexpr uint8_t VERBOSE = 1;
    return {
        {"flash", builder().u8(0).u8(0).text(FLASH_LAYOUT).done()},
        {"option_bytes",
         builder().u8(0).u8(VERBOSE).text("@Option Bytes  /0x1FFFF800/01*016 e").done()},
        {"system_memory", builder().u8(0).u8(0).text("@System Memory /0x1FFFF000/01*002Ka").done()},
        {"several_blocks",
         builder()
             .u8(0)
             .u8(VERBOSE)
             .text("@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg/0x20000000/1*8Kf")
             .done()},
        {"device_feature",
         builder().u8(0).u8(0).text("@Device Feature/0xFFFF0000/01*004 e").done()},
        {"gd32vf103", builder()
                          .u8(gd32_with_b)
                          .u8(VERBOSE)
                          .text("@Internal Flash  /0x08000000/512*002Kg")
                          .done()},
    };
}

// --- DfuSe option string ---

// The text with every character that cannot stand in a name as "_".
std::string identifier_of(std::string text) {
    // isalnum is undefined for negative values other than EOF, hence the cast to unsigned char.
    // "0x08000000:mass-erase:force" becomes "0x08000000_mass_erase_force".
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

// Names are derived from the strings, so two strings that differ only in punctuation would share
// one name; keep new entries distinct in their letters, digits or length.
std::vector<fuzz_seed> option_string_seeds() {
    std::vector<fuzz_seed> seeds;
    for (const char* text :
         {"0x08000000", "0x08000000:leave", "0x08000000:mass-erase:force",
          "0x08000000:reverse-erase", "0x08000000:force:unprotect", "0x1FFFF800:16",
          "0x08000000:will-reset:fast", ":leave", "0x08000000:0x1000:force"}) {
        const std::string value(text);
        // The bytes leave out the terminating NUL, because the target's exact_text adds its own.
        seeds.push_back({identifier_of(value), bytes(value.begin(), value.end())});
    }
    return seeds;
}

// --- command line ---

bytes argument_vector(std::initializer_list<const char*> arguments) {
    builder vector;
    // A NUL goes between arguments and none after the last, so {"-q", "-l"} gives 2d 71 00 2d 6c.
    // The flag, rather than a test for empty output, keeps the separator after an empty first
    // argument.
    bool first = true;
    for (const char* argument : arguments) {
        if (!first)
            vector.u8(0);
        vector.text(argument);
        first = false;
    }
    return vector.done();
}

// The vectors hold no program name; the first entry is already an option.
std::vector<fuzz_seed> options_seeds() {
    return {
        {"update", argument_vector({"-a", "0", "-d", "0483:df11", "--dfuse-address",
                                    "0x08000000:reverse-erase", "-D", "firmware.bin"})},
        {"poll", argument_vector({"-q", "-l", "-d", "0483:df11"})},
        {"list", argument_vector({"--list", "-v", "-v"})},
        {"upload", argument_vector({"-U", "out.bin", "-Z", "0x4000", "-s", "0x08000000:16"})},
        {"detach", argument_vector({"-e", "-E", "3", "-R", "-w"})},
        {"matching", argument_vector({"-p", "1-2.3", "-c", "1", "-i", "0", "-n", "5", "-S",
                                      "abc,def", "--alt=Flash", "-t", "2048"})},
        {"help", argument_vector({"-h"})},
        {"version", argument_vector({"--version"})},
    };
}

// --- firmware files ---

constexpr uint8_t SEAL = 0x80;
// The mode byte packs two requirement fields, which the target extracts and reduces modulo 3. SEAL
// with a required suffix and an optional prefix is 0x80 | 1 | 8 = 0x89.
constexpr uint8_t SUFFIX_OPTIONAL = 2;
constexpr uint8_t PREFIX_OPTIONAL = 2 << 2;
constexpr uint8_t SUFFIX_REQUIRED = 1;
constexpr uint8_t PREFIX_REQUIRED = 1 << 2;

// The 16 bytes a DFU file ends with. Fields are stored in reverse, so the product precedes the
// vendor and the signature reads "UFD". The CRC is left zero for the target to overwrite, which
// needs SEAL in the mode byte and the suffix at the very end of the file.
bytes suffix(uint16_t vendor, uint16_t product) {
    return builder()
        .le16(0xffff)
        .le16(product)
        .le16(vendor)
        .le16(0x0100)
        .text("UFD")
        .u8(16)
        .le32(0)
        .done();
}

// The target takes the first byte as its modes and the rest as the file, so "empty" is one byte
// long and yields a file of zero bytes. Seeds with a suffix set SEAL; the others leave it clear,
// as sealing would overwrite the last four payload bytes.
std::vector<fuzz_seed> firmware_file_seeds() {
    const bytes payload{0x00, 0x50, 0x00, 0x20, 0x41, 0x01, 0x00, 0x08, 0xde, 0xad};
    return {
        {"plain", builder().u8(SUFFIX_OPTIONAL | PREFIX_OPTIONAL).raw(payload).done()},
        {"suffix", builder()
                       .u8(SEAL | SUFFIX_REQUIRED | PREFIX_OPTIONAL)
                       .raw(payload)
                       .raw(suffix(0x0483, 0xdf11))
                       .done()},
        {"ti_stellaris", builder()
                             .u8(SEAL | SUFFIX_OPTIONAL | PREFIX_REQUIRED)
                             .u8(0x01)
                             .u8(0x00)
                             .u8(0x02)
                             .u8(0x00)
                             .le32(payload.size())
                             .raw(payload)
                             .raw(suffix(0x1cbe, 0x00ff))
                             .done()},
        {"nxp_lpc", builder()
                        .u8(SEAL | SUFFIX_OPTIONAL | PREFIX_OPTIONAL)
                        .u8(0x1a)
                        .u8(0x3f)
                        .u8(0x02)
                        .u8(0x00)
                        .zeros(12)
                        .raw(payload)
                        .raw(suffix(0x1fc9, 0x000c))
                        .done()},
        {"empty", builder().u8(SUFFIX_OPTIONAL | PREFIX_OPTIONAL).done()},
    };
}

// --- DfuSe files ---

struct element {
    uint32_t address;
    bytes data;
};

// A 274-byte prefix (6 + 1 + 4 + 255 + 4 + 4) followed by the elements. The size field counts the
// elements only, each as its data plus 8 bytes of address and length: one 64-byte block gives 72.
bytes target_image(uint8_t alt, const std::string& name, const std::vector<element>& elements) {
    builder image;
    uint32_t size = 0;
    for (const element& e : elements)
        size += 8 + static_cast<uint32_t>(e.data.size());
    image.text("Target").u8(alt).le32(name.empty() ? 0 : 1);
    bytes name_field(255, 0);
    // The field has a fixed width, zero-filled even for an unnamed image. The copy checks no
    // bound, so a name must not exceed 255 characters.
    std::copy(name.begin(), name.end(), name_field.begin());
    image.raw(name_field).le32(size).le32(static_cast<uint32_t>(elements.size()));
    for (const element& e : elements)
        image.le32(e.address).le32(static_cast<uint32_t>(e.data.size())).raw(e.data);
    return image.done();
}

// The first byte is the target's choice of records and flags, not part of the file.
bytes dfuse_file(uint8_t records, const std::vector<bytes>& images) {
    builder file;
    // The file's own prefix is 5 + 1 + 4 + 1 = 11 bytes and is included in the size. With one
    // image of 274 + 72 bytes the field holds 357, while the whole input is 358 bytes long.
    uint32_t size = 11;
    for (const bytes& image : images)
        size += static_cast<uint32_t>(image.size());
    file.u8(records).text("DfuSe").u8(1).le32(size).u8(static_cast<uint8_t>(images.size()));
    for (const bytes& image : images)
        file.raw(image);
    return file.done();
}

std::vector<fuzz_seed> dfuse_file_seeds() {
    // The length matters to end_of_address_space: 0xFFFFFFC0 plus 64 is exactly 2^32, so the block
    // ends on the last address while a 32-bit sum wraps to 0.
    const bytes block(64, 0x5a);
    constexpr uint8_t ALT_0 = 0x01;
    // One bit per alternate setting, so 0x03 lists settings 0 and 1. unknown_alternate_setting
    // uses 0x01 alone and puts an image for setting 2 ahead of the one that matches.
    constexpr uint8_t ALTS_0_AND_1 = 0x03;
    constexpr uint8_t REVERSE_ERASE = 0x08;
    return {
        {"one_element",
         dfuse_file(ALT_0, {target_image(0, "Internal Flash", {{0x08000000, block}})})},
        {"two_images",
         dfuse_file(ALTS_0_AND_1 | REVERSE_ERASE,
                    {target_image(0, "", {{0x08000000, block}, {0x08004000, block}}),
                     target_image(1, "Option Bytes", {{0x1FFFF800, bytes(16, 0xaa)}})})},
        {"unknown_alternate_setting",
         dfuse_file(ALT_0, {target_image(2, "System", {{0x1FFFF000, block}}),
                            target_image(0, "Flash", {{0x08000000, block}})})},
        {"end_of_address_space", dfuse_file(ALT_0, {target_image(0, "", {{0xFFFFFFC0, block}})})},
    };
}

} // namespace

// The name must match exactly. An unknown one gives an empty list rather than an error, so a new
// target needs its own branch here to get seeds.
std::vector<fuzz_seed> fuzz_seeds_of(const std::string& target) {
    if (target == "usb_descriptors_fuzz")
        return usb_descriptor_seeds();
    if (target == "memory_layout_fuzz")
        return memory_layout_seeds();
    if (target == "dfuse_option_string_fuzz")
        return option_string_seeds();
    if (target == "options_fuzz")
        return options_seeds();
    if (target == "firmware_file_fuzz")
        return firmware_file_seeds();
    if (target == "dfuse_file_fuzz")
        return dfuse_file_seeds();
    return {};
}
