// SPDX-License-Identifier: MIT
#include "usb/string_descriptor.h"
#include "usb/probe_context.h"

#include "core/messages.h"

#include <cstring>

namespace {

// Requests string descriptors and turns the replies into text, in separate steps. The request
// keeps the raw reply, the checks reject or shorten it and report why, and the converters take the
// resulting payload. Only the request touches the device, so a kept reply can pass the checks
// again.
constexpr uint8_t USB_DT_STRING = 0x03;
constexpr unsigned int STRING_REQUEST_TIMEOUT_MS = 1000;

std::string text_until_nul(std::string text) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

} // namespace

string_reply request_string_descriptor(libusb_device_handle* handle, uint8_t index,
                                       uint16_t language) {
    string_reply reply;
    // The value holds type and index: string 2 is asked for as 0x0302.
    reply.received = libusb_control_transfer(
        handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
        static_cast<uint16_t>((USB_DT_STRING << 8) | index), language, reply.descriptor,
        static_cast<uint16_t>(sizeof reply.descriptor), STRING_REQUEST_TIMEOUT_MS);
    return reply;
}

int first_language_of(probe_context& ctx, const string_reply& table) {
    const uint8_t* const descriptor = table.descriptor;
    if (table.received < 0) {
        print_err(ctx, "Failed to retrieve language identifiers\n");
        return table.received;
    }
    // Two header bytes and one two-byte language ID make 4, required of both the bytes received
    // and the length the device claims.
    if (table.received < 4 || descriptor[0] < 4 || descriptor[1] != USB_DT_STRING) {
        print_err(ctx, "Broken LANGID string descriptor\n");
        return -1;
    }
    // The ID is little-endian: bytes 0x09 0x04 give 0x0409.
    return descriptor[2] | (descriptor[3] << 8);
}

int string_payload_of(probe_context& ctx, const string_reply& reply, uint8_t index,
                      uint8_t* buffer) {
    const uint8_t* const descriptor = reply.descriptor;
    if (reply.received < 0) {
        print_err(ctx, "Failed to retrieve string descriptor %d\n", index);
        return reply.received;
    }
    if (reply.received < 2 || descriptor[0] < 2) {
        print_err(ctx, "String descriptor %d too short\n", index);
        return -1;
    }
    if (descriptor[1] != USB_DT_STRING) {
        print_err(ctx, "Malformed string descriptor %d, type = 0x%02x\n", index, descriptor[1]);
        return -1;
    }
    // The smaller of claimed and received length wins: 18 claimed but 10 received leaves 10, so 8
    // payload bytes are copied.
    int length = descriptor[0];
    if (reply.received < length) {
        print_err(ctx, "Patching string descriptor %d length (was %d, received %d)\n", index,
                  length, reply.received);
        length = reply.received;
    }
    // Both lengths were checked to be at least 2, so the size cannot go negative; a bare header
    // copies nothing and returns 0. The largest length, 255, copies 253 bytes.
    std::memcpy(buffer, descriptor + 2, static_cast<size_t>(length - 2));
    return length - 2;
}

std::string string_descriptor_to_text(const uint8_t* payload, int count) {
    std::string text;
    // An odd last byte is dropped: 5 bytes give 2 characters.
    for (int i = 0; i + 1 < count; i += 2)
        text.push_back(payload[i + 1] == 0 ? static_cast<char>(payload[i]) : '?');
    return text_until_nul(std::move(text));
}

// A count of 0 or less gives an empty text.
std::string string_descriptor_bytes_to_text(const uint8_t* payload, int count) {
    return text_until_nul(std::string(reinterpret_cast<const char*>(payload),
                                      static_cast<size_t>(count > 0 ? count : 0)));
}
