// SPDX-License-Identifier: MIT
#include "support/capture.h"

#include <cerrno>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace {

// Buffered text must reach the descriptor it was written for before the descriptor changes.
void flush_all_streams() {
    std::cout.flush();
    std::cerr.flush();
    // A null stream flushes every open C output stream, not just stdout and stderr.
    std::fflush(nullptr);
}

[[noreturn]] void throw_system_error(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

int checked_dup(int fd) {
    const int copy = dup(fd);
    if (copy < 0)
        throw_system_error("dup");
    return copy;
}

std::FILE* checked_tmpfile() {
    std::FILE* const file = std::tmpfile();
    if (file == nullptr)
        throw_system_error("tmpfile");
    return file;
}

} // namespace

// The file is made before the descriptor is duplicated, so if dup fails the file closes itself.
redirected_fd::redirected_fd(int fd)
    : fd_(fd), file_(checked_tmpfile()), saved_fd_(checked_dup(fd)) {
    flush_all_streams();
    if (dup2(fileno(file_.get()), fd_) < 0) {
        // The destructor does not run when the constructor throws, so the duplicate has to be
        // closed here.
        close(saved_fd_);
        throw_system_error("dup2");
    }
}

redirected_fd::~redirected_fd() {
    // Text still buffered belongs to the capture, so it must go out before the old target returns.
    flush_all_streams();
    dup2(saved_fd_, fd_);
    close(saved_fd_);
}

std::string redirected_fd::text() const {
    flush_all_streams();
    std::string text;
    char chunk[4096];
    off_t offset = 0;
    for (;;) {
        // Reads at its own offset: the redirected descriptor shares the file's position, and
        // moving that would misplace later writes.
        const ssize_t got = pread(fileno(file_.get()), chunk, sizeof chunk, offset);
        if (got <= 0)
            break;
        text.append(chunk, static_cast<size_t>(got));
        offset += got;
    }
    return text;
}

output_capture::output_capture() : stdout_(STDOUT_FILENO), stderr_(STDERR_FILENO) {}
