#include "dfu/busy_limit.h"

#include "dfu/requests.h"

#include <cstdio>

void report_busy_limit(uint8_t state) {
    std::fprintf(stderr, "Device stayed in state %s for more than %d seconds, giving up\n",
                 dfu_state_name_or_unknown(state), static_cast<int>(BUSY_LIMIT_MS / 1000));
}
