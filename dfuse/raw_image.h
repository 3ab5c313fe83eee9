// SPDX-License-Identifier: MIT
#pragma once

#include "core/outcome.h"
#include "dfuse/dfuse_context.h"
#include "usb/dfu_interface.h"

#include <cstdint>

// The bytes of a raw image, written at the DfuSe option string's address.
struct raw_image {
    const uint8_t* data;
    int64_t length;
};

// What a product adds to a raw image download: a check before anything is erased, and the write
// itself with whatever must surround the image. The entry chooses it; without one the image is
// written as a plain element.
struct raw_image_policy {
    // Returns when the image may be written; else ends the engine call.
    void (*refuse_image_that_cannot_run)(dfuse_context& ctx, const dfu_interface& dif,
                                         const raw_image& image);
    // Writes the image at the option string's address.
    engine_result (*write_image)(dfuse_context& ctx, const dfu_interface& dif, int transfer_size,
                                 const raw_image& image);
};
