/*
 * Fetches a USB string descriptor with control transfers and turns its payload into text. A read
 * takes two requests: index 0 yields the device's language list, and its first language then goes
 * into the request for the wanted index. Failures are reported on stderr and returned as negative
 * values, either libusb's own code or -1. The two text functions work on payload bytes already
 * read and need no device.
 */
#include "engine/string_descriptor.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t USB_DT_STRING = 0x03;
constexpr unsigned int STRING_REQUEST_TIMEOUT_MS = 1000;
constexpr int STRING_DESCRIPTOR_MAX = 255;

int get_string_descriptor(libusb_device_handle* handle, uint8_t index, uint16_t language,
                          uint8_t* descriptor) {
    // The request value holds the descriptor type in its high byte and the index in its low byte,
    // so index 2 becomes 0x0302. No length is passed in, so the caller's array must hold
    // STRING_DESCRIPTOR_MAX bytes.
    return libusb_control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                   static_cast<uint16_t>((USB_DT_STRING << 8) | index), language,
                                   descriptor, STRING_DESCRIPTOR_MAX, STRING_REQUEST_TIMEOUT_MS);
}

// Returns the first language ID, or a negative value after reporting why there is none.
int read_first_language(libusb_device_handle* handle) {
    uint8_t descriptor[STRING_DESCRIPTOR_MAX];
    const int received = get_string_descriptor(handle, 0, 0, descriptor);
    if (received < 0) {
        std::fprintf(stderr, "Failed to retrieve language identifiers\n");
        return received;
    }
    // Four bytes are the two-byte header and one language ID. Both the bytes received and the
    // length the descriptor claims must cover them before bytes 2 and 3 are read.
    if (received < 4 || descriptor[0] < 4 || descriptor[1] != USB_DT_STRING) {
        std::fprintf(stderr, "Broken LANGID string descriptor\n");
        return -1;
    }
    // The ID is little-endian: bytes 09 04 give 0x0409. It cannot be negative, so negative values
    // stay free for errors.
    return descriptor[2] | (descriptor[3] << 8);
}

std::string text_until_nul(std::string text) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

} // namespace

int read_string_descriptor(libusb_device_handle* handle, uint8_t index, uint8_t* buffer) {
    const int language = read_first_language(handle);
    if (language < 0)
        return language;

    uint8_t descriptor[STRING_DESCRIPTOR_MAX];
    const int received =
        get_string_descriptor(handle, index, static_cast<uint16_t>(language), descriptor);
    if (received < 0) {
        std::fprintf(stderr, "Failed to retrieve string descriptor %d\n", index);
        return received;
    }
    if (received < 2 || descriptor[0] < 2) {
        std::fprintf(stderr, "String descriptor %d too short\n", index);
        return -1;
    }
    if (descriptor[1] != USB_DT_STRING) {
        std::fprintf(stderr, "Malformed string descriptor %d, type = 0x%02x\n", index,
                     descriptor[1]);
        return -1;
    }
    int length = descriptor[0];
    if (received < length) {
        std::fprintf(stderr, "Patching string descriptor %d length (was %d, received %d)\n", index,
                     length, received);
        length = received;
    }
    // The smaller of claimed and received length counts: 20 claimed but 10 received copies 8
    // bytes. At most 255 - 2 = 253 are copied.
    std::memcpy(buffer, descriptor + 2, static_cast<size_t>(length - 2));
    return length - 2;
}

std::string string_descriptor_to_text(const uint8_t* payload, int count) {
    std::string text;
    // An odd last byte is dropped: a count of 5 gives two characters.
    for (int i = 0; i + 1 < count; i += 2)
        text.push_back(payload[i + 1] == 0 ? static_cast<char>(payload[i]) : '?');
    return text_until_nul(std::move(text));
}

// A negative count, such as a failed read's result, gives empty text instead of becoming a huge
// size.
std::string string_descriptor_bytes_to_text(const uint8_t* payload, int count) {
    return text_until_nul(std::string(reinterpret_cast<const char*>(payload),
                                      static_cast<size_t>(count > 0 ? count : 0)));
}
