// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <memory>
#include <string>

// Sends one file descriptor into a temporary file while it lives and restores it afterwards.
class redirected_fd {
  public:
    explicit redirected_fd(int fd);
    ~redirected_fd();
    redirected_fd(const redirected_fd&) = delete;
    redirected_fd& operator=(const redirected_fd&) = delete;

    // Everything written to the descriptor so far.
    std::string text() const;

  private:
    struct file_closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    const int fd_;
    const std::unique_ptr<std::FILE, file_closer> file_;
    const int saved_fd_;
};

// Captures standard output and standard error (descriptors 1 and 2, so C stdio, iostreams and
// raw writes alike) while it lives.
class output_capture {
  public:
    output_capture();

    std::string stdout_text() const { return stdout_.text(); }
    std::string stderr_text() const { return stderr_.text(); }

  private:
    redirected_fd stdout_;
    redirected_fd stderr_;
};
