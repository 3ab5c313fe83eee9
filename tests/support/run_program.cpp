// SPDX-License-Identifier: MIT
#include "support/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program as a child process and returns its exit status with everything it printed.
// run_program has the child write into two temporary files, waits for it to end, and reads the
// files back before their temporary_path objects delete them. Since the output goes to files, the
// child cannot block on a full pipe while the parent waits.
extern char** environ;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Keeps a file, not just a name: mkstemp creates it and only the descriptor is closed, so the name
// stays taken and the child can open it without O_CREAT.
struct temporary_path {
    std::string path;
    temporary_path() {
        char name[] = "/tmp/zimflash-output-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        close(fd);
        path = name;
    }
    ~temporary_path() { std::remove(path.c_str()); }
};

} // namespace

program_result run_program(const std::vector<std::string>& arguments) {
    const temporary_path out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The three opens happen in the child, so the test's own standard streams stay as they are.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.path.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.path.c_str(), O_WRONLY | O_TRUNC, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argument 0 must be a usable path. It returns an error
    // number, zero meaning success.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // A child ended by a signal gives -1, which no normal exit status (0 to 255) can equal.
    const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return {status, read_file(out.path), read_file(err.path)};
}

std::string zimflash_program() {
    const char* path = std::getenv("ZIMFLASH_BIN");
    if (!path)
        throw std::runtime_error("ZIMFLASH_BIN is not set");
    return path;
}
