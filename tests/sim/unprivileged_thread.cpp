// SPDX-License-Identifier: MIT
#include "sim/unprivileged_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace sim {
namespace {

// pid 0: the calling thread.
long thread_capabilities(int call, __user_cap_data_struct* sets) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(call, &header, sets);
}

void clear_effective(__user_cap_data_struct* sets, int capability) {
    sets[capability / 32].effective &= ~(1u << (capability % 32));
}

} // namespace

unprivileged_thread::unprivileged_thread() {
    if (thread_capabilities(SYS_capget, saved_) != 0)
        throw std::system_error(errno, std::generic_category(), "capget");
    __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
    std::copy(std::begin(saved_), std::end(saved_), lowered);
    clear_effective(lowered, CAP_DAC_OVERRIDE);
    clear_effective(lowered, CAP_DAC_READ_SEARCH);
    if (thread_capabilities(SYS_capset, lowered) != 0)
        throw std::system_error(errno, std::generic_category(), "capset");
}

// Cannot fail: the permitted set never changed, so the old effective set is allowed back.
unprivileged_thread::~unprivileged_thread() {
    thread_capabilities(SYS_capset, saved_);
}

} // namespace sim
