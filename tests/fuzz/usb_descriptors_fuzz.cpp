// SPDX-License-Identifier: MIT
// Bytes a device sends while it is probed: the extra bytes of its configuration and of its
// alternate settings, its reply to GET_DESCRIPTOR for the functional descriptor, and its string
// descriptors.
#include "fuzz/fuzz_input.h"
#include "usb/functional_descriptor.h"
#include "usb/probe_context.h"
#include "usb/string_descriptor.h"

#include <libusb.h>

#include <sanitizer/asan_interface.h>

#include <cstring>
#include <vector>

namespace {

// With DFU_SUBCLASS below, this is the class pair that marks an alternate setting as DFU;
// add_altsetting() uses it so that inputs reach the DFU paths often.
constexpr uint8_t DFU_CLASS = 0xfe;
constexpr uint8_t DFU_SUBCLASS = 0x01;

// A configuration as libusb hands it over, every extra list in a block of its own size.
class fuzzed_configuration {
  public:
    // The input is consumed in a fixed order: the configuration's extra bytes, the interface count
    // (0 to 3), then for each interface its count of alternate settings (0 to 3) and their
    // contents. Changing the order gives every stored input another meaning.
    explicit fuzzed_configuration(fuzz_input& input) : extra_(input.counted_bytes()) {
        const size_t interfaces = input.byte() % 4;
        // add_altsetting() indexes this list by interface number, so it has its full size before
        // the first call.
        altsettings_.resize(interfaces);
        for (size_t i = 0; i < interfaces; ++i) {
            const size_t count = input.byte() % 4;
            for (size_t a = 0; a < count; ++a)
                add_altsetting(input, i, a);
        }
        // The pointers are taken only now, when no list of alternate settings grows any more; an
        // earlier push_back could have moved the elements.
        for (size_t i = 0; i < interfaces; ++i)
            interfaces_.push_back(
                {altsettings_[i].data(), static_cast<int>(altsettings_[i].size())});
        config_.bNumInterfaces = static_cast<uint8_t>(interfaces);
        config_.interface = interfaces_.data();
        config_.extra = extra_.data();
        config_.extra_length = static_cast<int>(extra_.size());
    }

    // The descriptor points into the other members, so it is valid only while this object lives.
    const libusb_config_descriptor& get() const { return config_; }

  private:
    void add_altsetting(fuzz_input& input, size_t interface, size_t index) {
        const uint8_t kind = input.byte();
        libusb_interface_descriptor alt{};
        alt.bInterfaceNumber = static_cast<uint8_t>(interface);
        alt.bAlternateSetting = static_cast<uint8_t>(index);
        // Bits 0 and 1 of kind choose the DFU class and subclass independently, otherwise kind
        // itself is the value: 0x03 gives 0xfe/0x01, 0x05 gives 0xfe/0x05 and 0x04 gives
        // 0x04/0x04.
        alt.bInterfaceClass = (kind & 1) ? DFU_CLASS : kind;
        alt.bInterfaceSubClass = (kind & 2) ? DFU_SUBCLASS : kind;
        // Held by pointer, so the block that alt.extra refers to stays put when extras_ grows.
        extras_.push_back(std::make_unique<exact_bytes>(input.counted_bytes()));
        alt.extra = extras_.back()->data();
        alt.extra_length = static_cast<int>(extras_.back()->size());
        altsettings_[interface].push_back(alt);
    }

    exact_bytes extra_;
    std::vector<std::unique_ptr<exact_bytes>> extras_;
    std::vector<std::vector<libusb_interface_descriptor>> altsettings_;
    std::vector<libusb_interface> interfaces_;
    libusb_config_descriptor config_{};
};

void walk_descriptors(probe_context& ctx, fuzz_input& input) {
    const fuzzed_configuration configuration(input);
    // Zeroed, so bytes that a short or failed reply leaves out have a defined value when they are
    // decoded.
    uint8_t raw[DFU_FUNCTIONAL_DESCRIPTOR_SIZE] = {};
    const functional_descriptor_search found = search_configuration(ctx, configuration.get(), raw);
    if (found == functional_descriptor_search::ask_device) {
        // The device answers up to the 9 bytes asked for, or fails with a libusb error.
        const uint8_t answer = input.byte();
        // The top bit selects an error code, the low four bits its size: 0x89 gives -9. Without it
        // the remainder is the length: 0x0c (12) gives 2 bytes.
        const int received = (answer & 0x80) ? -static_cast<int>(answer & 0x0f) : answer % 10;
        const exact_bytes reply = input.bytes(static_cast<size_t>(received > 0 ? received : 0));
        std::memcpy(raw, reply.data(), reply.size());
        accept_functional_descriptor_reply(ctx, raw, received);
    }
    // Decoding also follows a failed or short reply, so the decoder meets whatever raw holds by
    // then.
    if (found != functional_descriptor_search::no_dfu) {
        const dfu_functional_descriptor descriptor = decode_functional_descriptor(ctx, raw);
        // A descriptor shorter than the full size is accepted only if it counts as DFU 1.0.
        FUZZ_CHECK(descriptor.bLength >= DFU_FUNCTIONAL_DESCRIPTOR_SIZE ||
                   descriptor.bcdDFUVersion == DFU_VERSION_1_0);
    }
}

// A reply as the device sent it; the bytes of the buffer that did not arrive are poisoned, so a
// read of them is caught although they lie inside the record.
class fuzzed_reply {
  public:
    explicit fuzzed_reply(fuzz_input& input) {
        const uint8_t answer = input.byte();
        // 0xff stands for a stalled request with nothing readable; 0 to 254 is the number of bytes
        // asked of the input.
        if (answer == 0xff) {
            reply_.received = LIBUSB_ERROR_PIPE;
            poison(0);
            return;
        }
        const exact_bytes sent = input.bytes(answer);
        std::memcpy(reply_.descriptor, sent.data(), sent.size());
        reply_.received = static_cast<int>(sent.size());
        poison(sent.size());
    }
    // The object lives on the stack, whose memory later calls reuse; poison left behind would be
    // reported there as a false error.
    ~fuzzed_reply() { ASAN_UNPOISON_MEMORY_REGION(reply_.descriptor, sizeof reply_.descriptor); }
    fuzzed_reply(const fuzzed_reply&) = delete;
    fuzzed_reply& operator=(const fuzzed_reply&) = delete;

    const string_reply& get() const { return reply_; }

  private:
    void poison(size_t received) {
        // After a reply of 4 bytes, offsets 0 to 3 stay readable and everything from offset 4 on
        // is poisoned.
        ASAN_POISON_MEMORY_REGION(reply_.descriptor + received,
                                  sizeof reply_.descriptor - received);
    }

    string_reply reply_;
};

void convert_strings(probe_context& ctx, fuzz_input& input) {
    const fuzzed_reply languages(input);
    // Both replies are taken from the input before either is interpreted, so what the parser makes
    // of the first does not shift the bytes of the second.
    const fuzzed_reply name(input);
    const int language = first_language_of(ctx, languages.get());
    // A language ID has 16 bits; negative results pass this check too.
    FUZZ_CHECK(language < 0x10000);
    uint8_t payload[STRING_DESCRIPTOR_PAYLOAD_MAX];
    const int count = string_payload_of(ctx, name.get(), 1, payload);
    if (count < 0)
        return;
    FUZZ_CHECK(count <= name.get().received && count <= static_cast<int>(sizeof payload));
    // Copied into a block of exactly count bytes, so a converter that reads past count leaves the
    // block instead of reading the rest of payload.
    const exact_bytes exact(payload, static_cast<size_t>(count));
    // Two payload bytes make at most one character, so 8 bytes give at most 4; the bytewise
    // conversion below may give one for each byte.
    FUZZ_CHECK(string_descriptor_to_text(exact.data(), count).size() <= exact.size() / 2);
    FUZZ_CHECK(string_descriptor_bytes_to_text(exact.data(), count).size() <= exact.size());
}

} // namespace

// A new probe_context for each input keeps one run from influencing the next. Both steps draw from
// the same input, so the strings start where the configuration walk stopped reading.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input input(data, size);
    probe_context ctx;
    walk_descriptors(ctx, input);
    convert_strings(ctx, input);
    return 0;
}
