// SPDX-License-Identifier: MIT
#include "heap_count.h"

#if defined(__SANITIZE_ADDRESS__)
// Without AddressSanitizer, the allocation functions defined here forward to glibc's internal
// allocator and keep one shared atomic total in step: a block is added once obtained and
// subtracted before it is released, both times by malloc_usable_size. live_heap_bytes() reads that
// total. With AddressSanitizer, this macro leaves the replacements out and the same function asks
// the sanitizer's runtime instead.
#define TOLVEK_HEAP_COUNT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVEK_HEAP_COUNT_ASAN 1
#endif
#endif

#ifdef TOLVEK_HEAP_COUNT_ASAN

#include "process_resources.h"

uint64_t live_heap_bytes() {
    return heap_bytes_in_use(); // AddressSanitizer's own count
}

#else

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

// glibc's own allocator under its internal names, which a program may call when it replaces the
// public ones.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* pointer);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

// The usable size of every block handed out and not yet freed: the same block counts the same on
// the way in and out, so caches of freed blocks never show.
std::atomic<int64_t> live_bytes{0};

// Null passes through uncounted, so a failed allocation leaves the total as it was and the caller
// still sees the null.
void* counted(void* pointer) {
    if (pointer)
        live_bytes.fetch_add(static_cast<int64_t>(malloc_usable_size(pointer)),
                             std::memory_order_relaxed);
    return pointer;
}

void uncount(void* pointer) {
    if (pointer)
        live_bytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(pointer)),
                             std::memory_order_relaxed);
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    return counted(__libc_malloc(size));
}

void free(void* pointer) {
    // The size has to be read while the block is still allocated; after the release it may no
    // longer be asked for.
    uncount(pointer);
    __libc_free(pointer);
}

void* calloc(size_t count, size_t size) {
    return counted(__libc_calloc(count, size));
}

void* realloc(void* pointer, size_t size) {
    // Taken before the call, which may free the old block. A null pointer counts as 0, so the
    // whole new block is then added.
    const auto before = static_cast<int64_t>(pointer ? malloc_usable_size(pointer) : 0);
    void* const moved = __libc_realloc(pointer, size);
    if (moved) {
        // Only the difference is added: usable sizes of 24 before and 40 after add 16, and a
        // shrinking block adds a negative number. If the call fails for a non-zero size, the old
        // block stays allocated and neither branch runs.
        live_bytes.fetch_add(static_cast<int64_t>(malloc_usable_size(moved)) - before,
                             std::memory_order_relaxed);
    } else if (size == 0) {
        live_bytes.fetch_sub(before, std::memory_order_relaxed); // freed
    }
    return moved;
}

void* memalign(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    // With 8-byte pointers, 24 passes the first test, but 24 & 23 is 16, so it is refused as no
    // power of two.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* const pointer = counted(__libc_memalign(alignment, size));
    if (!pointer && size != 0)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void* reallocarray(void* pointer, size_t count, size_t size) {
    // Dividing avoids the overflow that multiplying first could hide. On refusal the old block is
    // untouched and still counted.
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    // The realloc above does the counting, so wrapping this in counted() would add the block
    // twice.
    return realloc(pointer, count * size);
}

void* pvalloc(size_t size) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 gives 9095 / 4096 = 2 pages, or 8192
    // bytes.
    return counted(__libc_memalign(page, (size + page - 1) / page * page));
}

void* valloc(size_t size) {
    return counted(__libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size));
}

} // extern "C"

uint64_t live_heap_bytes() {
    return static_cast<uint64_t>(live_bytes.load(std::memory_order_relaxed));
}

#endif
