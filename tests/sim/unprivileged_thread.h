// SPDX-License-Identifier: MIT
#pragma once

#include <linux/capability.h>

namespace sim {

// While it lives, the thread that made it opens files as an ordinary user does: root's power to
// ignore file modes (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH) leaves the thread's effective
// capabilities, so a node that bus::deny_access made read-only cannot be opened for writing. CI
// runs as root, where a file's mode alone never stops open(). Capabilities belong to a thread:
// make it on the thread that calls the engine (or libusb_open) and let it go on the same thread;
// every other thread, umockdev's included, keeps its own. The thread stays root otherwise, so the
// testbed's files, all root's own, stay as reachable as before. Without root it changes nothing.
class unprivileged_thread {
  public:
    unprivileged_thread();
    ~unprivileged_thread();
    unprivileged_thread(const unprivileged_thread&) = delete;
    unprivileged_thread& operator=(const unprivileged_thread&) = delete;

  private:
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3] = {};
};

} // namespace sim
