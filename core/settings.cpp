// SPDX-License-Identifier: MIT
#include "core/settings.h"

// Defines the process-wide match settings and output flags with their starting values: numeric
// match settings begin at -1, textual ones hold no value, and the flags are off.
int32_t match_vendor = -1;
int32_t match_product = -1;
int32_t match_vendor_dfu = -1;
int32_t match_product_dfu = -1;
int32_t match_config_index = -1;
int32_t match_iface_index = -1;
int32_t match_iface_alt_index = -1;
std::optional<std::string> match_iface_alt_name;
std::optional<std::string> match_serial;
std::optional<std::string> match_serial_dfu;
std::optional<std::string> match_path;
int32_t match_devnum = -1;

int32_t verbose = 0;
bool quiet = false;

bool detected = false;
