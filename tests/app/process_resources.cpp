// SPDX-License-Identifier: MIT
#include "process_resources.h"

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Takes snapshots of the running process from /proc and the allocator, keeping nothing between
// calls. Descriptors and threads are both listed by numeric_entries; link_target then resolves
// each descriptor, and thread_runs reads each thread's name. A caller takes a snapshot before and
// after some work and hands both to opened_since or started_since, whose text is empty when
// nothing new appeared. A /proc entry that cannot be read yields an empty result, 0 or "?" instead
// of an error.
#define TOLVEK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVEK_ASAN 1
#endif
#endif

#ifdef TOLVEK_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's runtime has the function, but GCC does not ship the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace {

// As the deleter of a unique_ptr it closes the directory on every return, and it is not called
// when opendir gave null.
struct directory_closer {
    void operator()(DIR* directory) const { closedir(directory); }
};

// The numeric entries of a /proc directory. Reading /proc/self/fd opens a descriptor of its own,
// which the list leaves out when `without_own_descriptor` says so.
std::vector<int> numeric_entries(const char* path, bool without_own_descriptor) {
    std::vector<int> entries;
    const std::unique_ptr<DIR, directory_closer> directory(opendir(path));
    if (!directory)
        return entries;
    // Meaningful only for a listing of descriptors. A thread id could happen to equal this number,
    // so thread_ids passes false to keep it.
    const int own = dirfd(directory.get());
    while (const dirent* entry = readdir(directory.get())) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        // The whole name must be a number: "." and ".." give no digits, and "12ab" stops before
        // its end.
        if (end != entry->d_name && *end == '\0' && !(without_own_descriptor && number == own))
            entries.push_back(static_cast<int>(number));
    }
    return entries;
}

std::string link_target(int fd) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    // readlink writes no terminating null, so the length sets the string's end. It fails if the
    // descriptor was closed after the listing, which gives "?".
    return length < 0 ? std::string("?") : std::string(target, static_cast<size_t>(length));
}

} // namespace

std::map<int, std::string> open_descriptors() {
    std::map<int, std::string> descriptors;
    for (const int fd : numeric_entries("/proc/self/fd", true))
        descriptors.emplace(fd, link_target(fd));
    return descriptors;
}

std::set<int> thread_ids() {
    const std::vector<int> ids = numeric_entries("/proc/self/task", false);
    return std::set<int>(ids.begin(), ids.end());
}

bool thread_runs(const std::string& name) {
    for (const int id : thread_ids()) {
        std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
        std::string running;
        // A thread may end between the listing and this read, in which case it is passed over.
        // Linux keeps at most 15 characters of a thread's name, so a longer `name` finds nothing.
        if (std::getline(comm, running) && running == name)
            return true;
    }
    return false;
}

uint64_t heap_bytes_in_use() {
#ifdef TOLVEK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

uint64_t resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string field;
    // Reads word by word until the label, then the number after it: "VmRSS: 5120 kB" gives 5120.
    // Without that field the result is 0.
    while (status >> field) {
        if (field == "VmRSS:") {
            uint64_t kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

std::string opened_since(const std::map<int, std::string>& before,
                         const std::map<int, std::string>& now) {
    std::string opened;
    for (const auto& [fd, target] : now) {
        const auto earlier = before.find(fd);
        // A number that was open before still counts as new if its target changed, as from
        // socket:[10] to socket:[12]. Descriptors that are gone from `now` are not reported.
        if (earlier == before.end() || earlier->second != target)
            opened += std::to_string(fd) + " -> " + target + "\n";
    }
    return opened;
}

std::string started_since(const std::set<int>& before, const std::set<int>& now) {
    std::string started;
    for (const int id : now)
        if (before.count(id) == 0)
            started += std::to_string(id) + " ";
    return started;
}
