#pragma once

#include <libusb.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A string descriptor's payload never exceeds 253 bytes (bLength is one byte, minus the header).
constexpr size_t STRING_DESCRIPTOR_PAYLOAD_MAX = 253;

// Reads string descriptor `index` in the device's first language and copies its UTF-16LE payload
// into `buffer` (at least STRING_DESCRIPTOR_PAYLOAD_MAX bytes). Returns the bytes copied or a
// negative value.
int read_string_descriptor(libusb_device_handle* handle, uint8_t index, uint8_t* buffer);

// One character per UTF-16 code unit: the low byte when the high byte is 0, else '?'. The text
// ends at the first NUL character, as the device's C string would.
std::string string_descriptor_to_text(const uint8_t* payload, int count);

// The payload bytes taken as they are, for devices that send their serial number as plain bytes.
std::string string_descriptor_bytes_to_text(const uint8_t* payload, int count);
