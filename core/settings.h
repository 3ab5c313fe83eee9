// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Process-wide match settings. Set once at program start and never reset by an entry: each
// option overwrites only its own globals, so a call inherits whatever earlier calls left.
extern int32_t match_vendor;
extern int32_t match_product;
extern int32_t match_vendor_dfu;
extern int32_t match_product_dfu;
extern int32_t match_config_index;
extern int32_t match_iface_index;
extern int32_t match_iface_alt_index;
extern std::optional<std::string> match_iface_alt_name;
extern std::optional<std::string> match_serial;
extern std::optional<std::string> match_serial_dfu;
extern std::optional<std::string> match_path;
extern int32_t match_devnum;

extern int32_t verbose;
extern bool quiet;

// The application's memory of the previous poll result; the engine never reads or writes it.
extern bool detected;

// An ID global that no device can match.
constexpr int32_t MATCH_NONE = 0x10000;
