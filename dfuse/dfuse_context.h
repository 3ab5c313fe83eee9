// SPDX-License-Identifier: MIT
#pragma once

#include "dfuse/option_settings.h"
#include "dfuse/written_memory.h"
#include "usb/probe_context.h"

#include <cstdint>

struct raw_image_policy;

// No page start equals 1, so it stands for "no page erased yet".
constexpr uint32_t NO_PAGE_ERASED = 1;

// The DfuSe layer's part of an engine call's context; each call starts it afresh.
struct dfuse_context : probe_context {
    dfuse_option_settings dfuse_settings;
    // Start of the page most recently erased with ERASE_PAGE in this call.
    uint32_t recent_erased_page = NO_PAGE_ERASED;
    memory_record memory;
    // How a raw image download writes its image; chosen by the caller, null for a plain element.
    const raw_image_policy* raw_image = nullptr;
};
