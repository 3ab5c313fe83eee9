// SPDX-License-Identifier: MIT
#pragma once

#include "usb/probe_context.h"

#include <libusb.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A string descriptor's payload never exceeds 253 bytes (bLength is one byte, minus the header).
constexpr size_t STRING_DESCRIPTOR_PAYLOAD_MAX = 253;
constexpr size_t STRING_DESCRIPTOR_MAX = 255;

// A device's answer to one GET_DESCRIPTOR request for a string, kept as it arrived so that it can
// be judged again without asking the device again.
struct string_reply {
    int received = 0; // bytes in `descriptor`, or a negative libusb error
    uint8_t descriptor[STRING_DESCRIPTOR_MAX] = {};
};

// Asks for string `index` in `language`. The reply's `received` is the bytes received, or the
// negative libusb error of the request.
string_reply request_string_descriptor(libusb_device_handle* handle, uint8_t index,
                                       uint16_t language);

// Returns the first language ID of a reply to the LANGID request (index 0). When there is none it
// says why on standard error and returns the reply's negative libusb error if the request failed,
// or -1 if the reply is shorter than one language ID or no string descriptor.
int first_language_of(probe_context& ctx, const string_reply& table);

// Copies the UTF-16LE payload of the reply for string `index` into `buffer` (at least
// STRING_DESCRIPTOR_PAYLOAD_MAX bytes) and returns the bytes copied. When there are none it says
// why on standard error and returns the reply's negative libusb error if the request failed, or
// -1 if the reply is shorter than its header or no string descriptor.
int string_payload_of(probe_context& ctx, const string_reply& reply, uint8_t index,
                      uint8_t* buffer);

// One character per UTF-16 code unit: the low byte when the high byte is 0, else '?'. The text
// ends at the first NUL character, as the device's C string would.
std::string string_descriptor_to_text(const uint8_t* payload, int count);

// The payload bytes taken as they are, for devices that send their serial number as plain bytes.
std::string string_descriptor_bytes_to_text(const uint8_t* payload, int count);
