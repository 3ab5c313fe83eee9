// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

// Owns an open file descriptor (or -1) and closes it on every path.
class file_descriptor {
  public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;

    int get() const { return fd_; }

  private:
    const int fd_;
};
