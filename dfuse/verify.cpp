// SPDX-License-Identifier: MIT
#include "dfuse/verify.h"
#include "dfuse/dfuse_context.h"

#include "core/messages.h"
#include "dfu/progress.h"
#include "dfuse/element.h"
#include "dfuse/read_back.h"

namespace {

// `first_difference` holds an address only once `differing` is above zero; until then its 0 means
// nothing.
struct comparison {
    uint64_t differing = 0;
    uint32_t first_difference = 0;
};

} // namespace

element_result verify_element(dfuse_context& ctx, const dfu_interface& dif, uint32_t address,
                              uint32_t length, const uint8_t* data, int transfer_size) {
    print_out(ctx, "Verifying %u bytes at 0x%08x...\n", length, address);
    comparison found;
    const int result =
        read_dfuse_memory(ctx, dif, address, length, transfer_size,
                          [&](uint32_t at, const uint8_t* block, uint32_t count) {
                              // `at` is a device address while `data` starts at the element's
                              // first byte, so with `address` 0x08000000 a block at 0x08000800 is
                              // compared from data + 0x800.
                              const uint8_t* const expected = data + (at - address);
                              for (uint32_t i = 0; i < count; ++i) {
                                  if (block[i] == expected[i])
                                      continue;
                                  // The post-increment tests the old count, so just the first
                                  // mismatch sets the address and later ones only add to the
                                  // count.
                                  if (found.differing++ == 0)
                                      found.first_difference = at + i;
                              }
                              if (ctx.verbose == 0)
                                  report_progress(ctx, "Verify",
                                                  {progress_phase::read_back, at,
                                                   at - address + uint64_t{count}, length});
                          });
    // Tested before the differences, because after a failed read the count covers only the blocks
    // that arrived, and zero there would not prove a match.
    if (result != 0) {
        print_err(ctx, "Verification failed: the written memory could not be read back\n");
        return element_result::not_verified;
    }
    if (found.differing != 0) {
        print_err(ctx, "Verification failed at 0x%08x: %llu bytes differ from what was written\n",
                  found.first_difference, static_cast<unsigned long long>(found.differing));
        return element_result::not_verified;
    }
    print_out(ctx, "Verified %u bytes at 0x%08x\n", length, address);
    return element_result::written;
}
