// SPDX-License-Identifier: MIT
// The program's own malloc family, over the C library's.
#include "alloc/failing_alloc.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

extern "C" {
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* p, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void* p) noexcept;
}

namespace {

std::atomic<long> g_live{0};

thread_local long t_countdown = -1;  // allocations left before the failing one; -1: none fails
thread_local bool t_persistent = false;
thread_local bool t_failed = false;

bool FailNow() {
    if (t_countdown < 0) return false;
    if (t_countdown > 0) {
        --t_countdown;
        return false;
    }
    t_failed = true;
    if (!t_persistent) t_countdown = -1;
    return true;
}

void* Counted(void* p) {
    if (p != nullptr) ++g_live;
    return p;
}

void* Failed() {
    errno = ENOMEM;
    return nullptr;
}

}  // namespace

namespace zebtest {

void FailAllocation(long n, bool persistent) {
    t_failed = false;
    t_persistent = persistent;
    t_countdown = n;
}

bool StopFailing() {
    t_countdown = -1;
    return t_failed;
}

long LiveBlocks() { return g_live.load(); }

}  // namespace zebtest

extern "C" {

void* malloc(std::size_t size) noexcept { return FailNow() ? Failed() : Counted(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) noexcept {
    return FailNow() ? Failed() : Counted(__libc_calloc(count, size));
}

void* realloc(void* p, std::size_t size) noexcept {
    if (p == nullptr) return malloc(size);
    if (size == 0) {
        free(p);
        return nullptr;
    }
    return FailNow() ? Failed() : __libc_realloc(p, size);  // on failure the old block stays
}

void free(void* p) noexcept {
    if (p == nullptr) return;
    --g_live;
    __libc_free(p);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return FailNow() ? Failed() : Counted(__libc_memalign(alignment, size));
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return FailNow() ? Failed() : Counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (FailNow()) return ENOMEM;
    void* p = Counted(__libc_memalign(alignment, size));
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"
